#pragma once
// What the file and folder controls of a dialog list: the drives of a drive box, the
// chain of folders of a folder list (the path from its root down, then the folders
// inside), the files of a file list that match its masks, and the descriptions of a
// filter box. Read from the platform each time the control's folder changes.
#include <string>
#include <vector>

#include "platform/platform.h"

namespace qv::ui {

// A list whose lines stand for paths: what it shows and what each line names.
struct FolderListing {
  std::vector<std::string> items;
  std::vector<std::string> paths;
  int selected = -1;  // the line of the folder itself
};

// The drives the system has, as "c:" (lower case, as the drive box shows them).
std::vector<std::string> DriveItems(platform::Platform& machine);

// "C:\", then each folder down to `folder`, then the folders inside it; each level two
// spaces further in. Empty when `folder` is not a full path.
FolderListing FolderChain(platform::FileSystem& files, const std::string& folder);

// The names of the files in `folder` that match one of the masks ("*.txt;*.log"; empty:
// every file), in name order, each once.
std::vector<std::string> FilesMatching(platform::FileSystem& files, const std::string& folder,
                                       const std::string& masks);

// The folders, then the files, of `folder`, each in name order.
FolderListing FolderContents(platform::FileSystem& files, const std::string& folder);

// A filter "Text files (*.txt)|*.txt|All files|*.*": the descriptions and their masks.
struct Filters {
  std::vector<std::string> descriptions;
  std::vector<std::string> masks;
};
Filters ParseFilter(const std::string& filter);

}  // namespace qv::ui
