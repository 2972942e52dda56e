#pragma once
// The wizard's dialogs checked at build time with the readers the engine uses at
// start-up: a dialog file or field rules file that does not load there ends the setup
// before its first page (exit code 11), so the builder refuses it.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/qvbuild/diagnostics.h"
#include "tools/qvbuild/source_compiler.h"

namespace qv::authoring {

// The files of a support folder by their names in the setup: relative to the folder,
// subfolders joined with "\".
class SupportFiles {
 public:
  virtual ~SupportFiles() = default;
  virtual std::vector<std::string> Names() const = 0;
  // The bytes of a file Names() gives.
  virtual std::optional<std::string> Read(const std::string& name) const = 0;
  // How messages name the folder, and a file in it.
  virtual std::string Where() const = 0;
  virtual std::string PathOf(const std::string& name) const = 0;
};

class DiskSupportFiles final : public SupportFiles {
 public:
  explicit DiskSupportFiles(std::string folder);
  std::vector<std::string> Names() const override { return names_; }
  std::optional<std::string> Read(const std::string& name) const override;
  std::string Where() const override { return folder_; }
  std::string PathOf(const std::string& name) const override;

 private:
  std::string folder_;
  std::vector<std::string> names_;  // listed once: the check looks names up many times
};

class MemorySupportFiles final : public SupportFiles {
 public:
  std::string folder = "support";
  std::map<std::string, std::string> files;

  std::vector<std::string> Names() const override;
  std::optional<std::string> Read(const std::string& name) const override;
  std::string Where() const override { return folder; }
  std::string PathOf(const std::string& name) const override;
};

// Every "Display Dialog" line that is not switched off: its dialog file and field rules
// file must be in the support folder (letter case ignored, as on Windows), the dialog must
// load into the dialog model, and every rule must have the rule's shape and name
// components and properties of that dialog; these are errors. A value with "." that names
// no property of the dialog reads as the empty text: a warning. Dialog files no such line
// names are checked too, their problems reported as warnings. `support` is null when the
// setup has no support folder.
std::vector<Diagnostic> CheckDialogs(const Compilation& compilation, const SupportFiles* support);

}  // namespace qv::authoring
