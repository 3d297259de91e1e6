#pragma once
// Text as the table engine hands it out: 8-bit characters (the ANSI code page) with a length,
// not necessarily terminated. Str4 is what a field is; Str4large is a growable text for
// building expressions and keys.

#include <cstddef>
#include <string>

class Str4 {
 public:
  virtual ~Str4() = default;
  // The characters (not terminated) and how many there are; ptr is null for an empty handle.
  virtual const char* ptr() const = 0;
  virtual std::size_t len() const = 0;
  std::string str() const { return ptr() ? std::string(ptr(), len()) : std::string(); }
};

class Str4large : public Str4 {
 public:
  Str4large() = default;
  explicit Str4large(const char* text) { assign(text); }

  const char* ptr() const override { return text_.c_str(); }
  std::size_t len() const override { return text_.size(); }
  // Terminated, for calls that want a C string.
  const char* c_str() const { return text_.c_str(); }

  void assign(const char* text) { text_ = text ? text : ""; }
  void assign(const char* text, std::size_t n) { text_.assign(text ? text : "", text ? n : 0); }
  void assign(const Str4& other) { text_ = other.str(); }
  void add(const char* text) {
    if (text) text_ += text;
  }
  void add(const Str4& other) { text_ += other.str(); }
  void setLen(std::size_t n) { text_.resize(n, ' '); }
  void set(char c) { text_.assign(text_.size(), c); }
  // Removes trailing blanks.
  void trim();
  void upper();
  char& operator[](std::size_t i) { return text_[i]; }
  char operator[](std::size_t i) const { return text_[i]; }

 private:
  std::string text_;
};
