#include "Platform/ImageLoader.h"

#include <memory>

#include <QFile>
#include <QImageReader>

#include <libheif/heif.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/NativePath.h"

namespace ImageLoader {

namespace {

struct ContextFree { void operator()(heif_context* c) const { heif_context_free(c); } };
struct HandleFree { void operator()(heif_image_handle* h) const { heif_image_handle_release(h); } };
struct ImageFree { void operator()(heif_image* i) const { heif_image_release(i); } };
struct OptionsFree { void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); } };

bool looksLikeHeif(const QByteArray& head)
{
    // heif_check_filetype reads the "ftyp" box, which sits in the first 12 bytes.
    if (head.size() < 12)
        return false;
    const heif_filetype_result kind =
        heif_check_filetype(reinterpret_cast<const uint8_t*>(head.constData()), static_cast<int>(head.size()));
    return kind == heif_filetype_yes_supported;
}

} // namespace

QImage decodeHeif(const QByteArray& data)
{
    std::unique_ptr<heif_context, ContextFree> ctx(heif_context_alloc());
    if (!ctx)
        return {};
    if (heif_context_read_from_memory_without_copy(ctx.get(), data.constData(), static_cast<size_t>(data.size()), nullptr)
            .code != heif_error_Ok)
        return {};

    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(ctx.get(), &rawHandle).code != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image_handle, HandleFree> handle(rawHandle);

    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    // Rotation and mirroring boxes stay applied (the default); deeper samples
    // come down to 8 bits for QImage's 8-bit formats.
    options->convert_hdr_to_8bit = 1;
    heif_image* rawImage = nullptr;
    const heif_error decoded =
        heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
    if (decoded.code != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image, ImageFree> image(rawImage);

    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!pixels || width <= 0 || height <= 0 || stride <= 0)
        return {};
    const QImage view(pixels, width, height, stride, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    // The view borrows libheif's buffer, which goes away with the image.
    return view.copy();
}

QImage loadPath(const QByteArray& nativePath)
{
    if (nativePath.isEmpty())
        return {};
    // Opened without blocking and checked before reading: a FIFO or a device
    // named like a picture must not hang the caller.
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {};
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }

    if (looksLikeHeif(file.peek(64))) {
        // Read, not mapped: a file cut short while mapped would fault the process.
        return decodeHeif(file.readAll());
    }

    QImageReader reader(&file);
    reader.setAutoTransform(true);
    return reader.read();
}

QImage load(const QUrl& url)
{
    return loadPath(NativePath::fromUrl(url));
}

} // namespace ImageLoader
