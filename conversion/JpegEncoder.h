// JPEG encoding of holder photos through libjpeg: baseline, colour, the
// library's defaults but for the quality.
#pragma once

#include <string>

class QImage;

// Encodes `image` as a baseline colour JPEG of the given quality (0..100) and
// returns the file's bytes. Raises std::runtime_error with libjpeg's own
// message when the library refuses (or the image is empty).
std::string EncodeJpeg(const QImage& image, int quality);

// Encodes `image` and writes it to `path`, replacing what was there. Raises
// std::runtime_error when the encoding fails, db::DbError (CannotWriteFile)
// when the write does.
void SaveJpeg(const QImage& image, int quality, const std::string& path);
