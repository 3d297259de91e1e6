/*
 * Creates and destroys the owned Code4 here, where its type is complete.
 */
#include "app/shell/JobServices.h"

#include "platform/tables/Code4.h"

CJobServices::CJobServices() : code_(std::make_unique<Code4>()) {}

CJobServices::~CJobServices() = default;

Code4* CJobServices::Codebase() { return code_.get(); }
