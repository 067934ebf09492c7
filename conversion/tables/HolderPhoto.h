// Pieces of the holder photo conversion that stand on their own.
#pragma once

#include <string>

class QImage;

// The photo file's extension without its dot, cut to its first three
// characters and upper-cased (ASCII letters only): ".jpeg" gives "JPE",
// ".bmpx" "BMP", a name without extension "".
std::string PhotoTypeCode(const std::string& fileName);

// Loads a picture the way the picture library does: the format is chosen by
// the file's full extension, case ignored (.bmp, .ico, .jpg, .jpeg; .wmf and
// .emf are known but cannot be read here), and the file is decoded in that
// format only. False for any other extension, a missing file, or content
// that is not of that format.
bool LoadPicture(const std::string& path, QImage& picture);

// The folder of the running program, with its trailing "/".
std::string ProgramFolder();

// Where the temporary "HolderPhoto.bmp" and "HolderPhoto.jpg" go: the
// program folder when it can be written, else a folder of this user's own
// ($XDG_RUNTIME_DIR/velk2mardon/, or /tmp/velk2mardon-UID/), created with
// mode 0700. Returns the folder with its trailing "/"; empty when no folder
// can be had.
std::string PhotoTempFolder(const std::string& programFolder);
