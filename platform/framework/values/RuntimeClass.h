#pragma once
// Run-time class information: a class that declares it can be asked for its class, tested
// for derivation and, when it is dynamically creatable, created from its class or its name.
//
//   class CMyView : public CView { DECLARE_DYNCREATE(CMyView) ... };
//   IMPLEMENT_DYNCREATE(CMyView, CView)          // in one .cpp
//   CObject* o = RUNTIME_CLASS(CMyView)->CreateObject();

#include "platform/framework/values/Collections.h"

struct CRuntimeClass {
  const char* m_lpszClassName = nullptr;
  int m_nObjectSize = 0;
  UINT m_wSchema = 0xFFFF;
  CObject* (*m_pfnCreateObject)() = nullptr;  // null: not dynamically creatable
  CRuntimeClass* m_pBaseClass = nullptr;

  // A new object of this class, or null when the class cannot be created dynamically.
  CObject* CreateObject() const;
  bool IsDerivedFrom(const CRuntimeClass* base) const;

  // A class registered by IMPLEMENT_DYNAMIC/IMPLEMENT_DYNCREATE, by name; null when none.
  static CRuntimeClass* FromName(const char* name);
  static CRuntimeClass* FromName(const wchar_t* name);
  static CObject* CreateObject(const char* name);
};

namespace tw {
// Adds a class to the by-name registry; run from the IMPLEMENT_ macros' static objects.
struct RuntimeClassRegistrar {
  explicit RuntimeClassRegistrar(CRuntimeClass* cls);
};
}  // namespace tw

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)       \
 public:                                  \
  static CRuntimeClass class##class_name; \
  CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();

#define TW_IMPLEMENT_RUNTIMECLASS(class_name, base_name, create)                                  \
  CRuntimeClass class_name::class##class_name {                                                   \
#class_name, static_cast < int>(sizeof(class_name)), 0xFFFF, create, RUNTIME_CLASS(base_name) \
  };                                                                                              \
  CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }        \
  static const tw::RuntimeClassRegistrar tw_runtime_class_registrar_##class_name(RUNTIME_CLASS(class_name));

#define IMPLEMENT_DYNAMIC(class_name, base_name) TW_IMPLEMENT_RUNTIMECLASS(class_name, base_name, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_name)               \
  CObject* class_name::CreateObject() { return new class_name; } \
  TW_IMPLEMENT_RUNTIMECLASS(class_name, base_name, &class_name::CreateObject)

#define DYNAMIC_DOWNCAST(class_name, object) \
  ((object) != nullptr && (object)->IsKindOf(RUNTIME_CLASS(class_name)) ? static_cast<class_name*>(object) : nullptr)
#define STATIC_DOWNCAST(class_name, object) (static_cast<class_name*>(object))
