// Pieces of the holder photo conversion that stand on their own.
#pragma once

#include <string>
#include <unordered_map>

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

// The photo files that an old installation on Windows named, found on this
// machine below the old database's folder (where the installation's photo
// folder is copied). The folders' listings are read once and kept, so every
// holder's lookup costs the same.
class PhotoPathResolver {
public:
    // `folder`: the old database's folder, with or without its trailing "/".
    explicit PhotoPathResolver(std::string folder);

    // A path that names a file as given is that file. A Windows path that
    // names none (a drive letter, a UNC path, or backslashes) is tried below
    // the folder: its components after the drive or the share, the longest
    // trailing part first and then shorter ones down to the bare file name,
    // each component matched without regard to case. Returns the file found,
    // or the path as given when there is none.
    std::string Resolve(const std::string& stored);

private:
    // The name of the entry of `dir` that matches `name` without regard to
    // case (the exact name first); "" when there is none.
    std::string Entry(const std::string& dir, const std::string& name);

    std::string folder_;
    // Per folder: case-folded name -> name on disk.
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> listings_;
};

// The folder part of a settings path, up to and including its last "/", "\"
// or ":"; "" when it has none.
std::string FolderOfPath(const std::string& path);
