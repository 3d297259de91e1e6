#pragma once
// The installs of the upward seams: interfaces through which a lower module calls code above it,
// whose defaults do nothing (no marker drawn, no raw record written, no receiver). A program that
// forgets one loses work without a sign, so each such seam is declared beside its default and
// its install marks it; the acceptance layer asks the assembled program, once it has started,
// which declared seams are still at their defaults and fails with their names.
//
//   const bool rawFileSeamDeclared = tw::DeclareSeams({"jobdata::RawFileSeam"});
//   void SetRawFileSeam(RawFileSeam* s) { raw = tw::MarkSeam("jobdata::RawFileSeam", s) ? s : &defaultRaw; }
//
// A seam is named by its module and class as a reader greps for it. A mark may come before the
// declaration (static initialisation order); both find the seam by its name. Any thread.

#include <initializer_list>
#include <string>
#include <vector>

namespace tw {

// Declares the seams (at namespace scope, beside their defaults); true, for the initialiser.
bool DeclareSeams(std::initializer_list<const char*> names);
// The seam's install: an answer (not null) marks it installed, null puts it back to its default.
// True for an answer.
bool MarkSeam(const char* name, const void* answer);
// The declared seams at their defaults, by name, in the order of their names.
std::vector<std::string> SeamsNotInstalled();
// Every declared seam, by name, in the order of their names.
std::vector<std::string> DeclaredSeams();

}  // namespace tw
