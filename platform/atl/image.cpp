// CImage: rows in memory as Windows lays out a DIB section, saved through libpng.
#include <atlimage.h>

#include <png.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "win/pathconv.h"

CImage::~CImage() { Destroy(); }

BOOL CImage::Create(int width, int height, int bpp, DWORD flags) {
    // A second Create is refused while pixels are held. The sign of height picks the row order,
    // and INT_MIN is excluded because negating it would overflow; only 24 and 32 bits per pixel
    // are taken.
    if (m_data || width <= 0 || height == 0 || height == INT_MIN || (bpp != 24 && bpp != 32)) return FALSE;
    const int rows = height < 0 ? -height : height;
    // These limits keep width * bpp / 8 well within an int: 32767 * 32 / 8 is 131068.
    if (width > 32767 || rows > 32767) return FALSE;
    // Rows are padded to a multiple of 4 bytes; for example, width 5 at 24 bpp is 15 bytes, padded
    // to 16.
    const int stride = (width * bpp / 8 + 3) & ~3;
    // calloc starts every pixel at zero.
    m_data = static_cast<BYTE*>(std::calloc(static_cast<size_t>(stride) * rows, 1));
    if (!m_data) return FALSE;
    m_width = width;
    m_height = rows;
    m_bpp = bpp;
    m_stride = stride;
    // A positive height means bottom-up, as in a DIB: picture row 0 is the last row in memory.
    m_bottomUp = height > 0;
    m_alpha = bpp == 32 && (flags & createAlphaChannel);
    return TRUE;
}

void CImage::Destroy() {
    std::free(m_data);
    m_data = nullptr;
    m_width = m_height = m_bpp = m_stride = 0;
}

// Bottom-up images report a negative pitch, because moving down one picture row steps back one row
// in memory.
int CImage::GetPitch() const { return m_bottomUp ? -m_stride : m_stride; }

void* CImage::GetBits() { return GetPixelAddress(0, 0); }

const void* CImage::GetBits() const { return const_cast<CImage*>(this)->GetPixelAddress(0, 0); }

void* CImage::GetPixelAddress(int x, int y) {
    if (!m_data) return nullptr;
    // y counts picture rows from the top; in a bottom-up image, y 0 maps to memory row m_height -
    // 1.
    const size_t row = m_bottomUp ? static_cast<size_t>(m_height - 1 - y) : static_cast<size_t>(y);
    return m_data + row * m_stride + static_cast<size_t>(x) * (m_bpp / 8);
}

HRESULT CImage::Save(LPCTSTR path, const GUID&) const {
    if (!m_data || !path) return E_FAIL;
    // The picture top row first, as RGB or RGBA.
    const int channels = m_alpha ? 4 : 3;
    const int step = m_bpp / 8;
    std::vector<BYTE> rgb(static_cast<size_t>(m_width) * m_height * channels);
    for (int y = 0; y < m_height; ++y) {
        const BYTE* src = static_cast<const BYTE*>(const_cast<CImage*>(this)->GetPixelAddress(0, y));
        BYTE* dst = rgb.data() + static_cast<size_t>(y) * m_width * channels;
        for (int x = 0; x < m_width; ++x, src += step, dst += channels) {
            // Pixels are stored blue, green, red (then alpha); these lines swap them to RGB order
            // for libpng.
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            if (m_alpha) dst[3] = src[3];
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(m_width);
    image.height = static_cast<png_uint_32>(m_height);
    image.format = m_alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // The first call, with no buffer, only reports the encoded size; the second fills the buffer.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) return E_FAIL;
    std::vector<BYTE> encoded(size);
    if (!png_image_write_to_memory(&image, encoded.data(), &size, 0, rgb.data(), 0, nullptr)) return E_FAIL;

    const std::string file = KelvoNativePath(path);
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return E_FAIL;
    const bool written = std::fwrite(encoded.data(), 1, size, f) == size;
    // A failed write or close removes the partial file, so nothing half-written is left under the
    // path.
    if (std::fclose(f) != 0 || !written) {
        std::remove(file.c_str());
        return E_FAIL;
    }
    return S_OK;
}
