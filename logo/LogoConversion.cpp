/*
 * Decodes the JPEG and builds the whole bitmap in memory before DurableFile::replace touches the
 * target, so any decoding or writing failure throws first.
 */
#include "logo/LogoConversion.h"

#include "base/AppError.h"
#include "base/DurableFile.h"
#include "logo/BmpWriter.h"
#include "logo/JpegDecoder.h"

#include <QBuffer>

void convertLogo(const QString& jpegPath, const QString& bmpPath) {
    const DecodedPicture picture = decodeJpeg(jpegPath);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!writeBmp(buffer, picture))
        throw AppError(DurableFile::unableToWrite(bmpPath));
    buffer.close();
    DurableFile::replace(bmpPath, bytes);
}
