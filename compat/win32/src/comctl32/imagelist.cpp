// Image lists: strips of same-sized images with their transparency.
//
// Every image keeps its own pixels with an alpha channel: a mask bitmap's set pixels, or the
// mask colour's, become transparent.  ImageList_LoadImageA cuts a bitmap resource into images of
// the width asked for; CLR_DEFAULT takes the colour of the strip's top left pixel as the mask.
#include <commctrl.h>

#include "gdi32/gdi.h"
#include "user32/userobj.h"

#include "kernel32/errors.h"

#include <string.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace w32::cc {

namespace {

struct ImageList {
  int cx = 0, cy = 0;
  UINT uFlags = 0;
  COLORREF crBk = CLR_NONE;
  std::vector<cairo_surface_t *> images;  // ARGB32
  ~ImageList() {
    for (cairo_surface_t *p : images) cairo_surface_destroy(p);
  }
};

struct Table {
  std::mutex lock;
  std::map<HIMAGELIST, std::unique_ptr<ImageList>> lists;
  uint64_t nNext = 1;
};

Table &TheTable() {
  static Table *s_p = new Table;
  return *s_p;
}

template <class F>
auto WithList(HIMAGELIST h, F f) -> decltype(f(*(ImageList *)nullptr)) {
  Table &t = TheTable();
  std::lock_guard<std::mutex> lock(t.lock);
  auto it = t.lists.find(h);
  if (it == t.lists.end()) return decltype(f(*(ImageList *)nullptr))();
  return f(*it->second);
}

// The images of a bitmap strip, with the transparency of a mask bitmap or a mask colour.
std::vector<cairo_surface_t *> Cut(const ImageList &list, HBITMAP hbm, HBITMAP hbmMask, COLORREF crMask, bool bColorMask) {
  std::vector<cairo_surface_t *> out;
  gdi::Guard lock(gdi::Lock());
  gdi::Bitmap *bm = gdi::FindAs<gdi::Bitmap>(hbm, OBJ_BITMAP);
  if (!bm || list.cx <= 0) return out;
  bm->SyncFromDib();
  gdi::Bitmap *mask = hbmMask ? gdi::FindAs<gdi::Bitmap>(hbmMask, OBJ_BITMAP) : nullptr;
  if (mask) mask->SyncFromDib();
  gdi::Surface &s = *bm->pSurface;
  cairo_surface_flush(s.p);
  if (mask) cairo_surface_flush(mask->pSurface->p);
  uint32_t key = gdi::ToPixel(crMask == CLR_DEFAULT ? gdi::FromPixel(s.Row(0)[0]) : crMask);
  int n = bm->nWidth / list.cx;
  for (int i = 0; i < n; ++i) {
    cairo_surface_t *p = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, list.cx, list.cy);
    cairo_surface_flush(p);
    unsigned char *data = cairo_image_surface_get_data(p);
    int nStride = cairo_image_surface_get_stride(p);
    for (int y = 0; y < list.cy && y < bm->nHeight; ++y) {
      for (int x = 0; x < list.cx; ++x) {
        uint32_t px = s.Row(y)[i * list.cx + x] & 0xFFFFFF;
        bool bClear = false;
        if (mask && y < mask->nHeight && i * list.cx + x < mask->nWidth)
          bClear = (mask->pSurface->Row(y)[i * list.cx + x] & 0xFFFFFF) != 0;
        else if (bColorMask)
          bClear = px == key;
        reinterpret_cast<uint32_t *>(data + nStride * y)[x] = bClear ? 0 : 0xFF000000u | px;
      }
    }
    cairo_surface_mark_dirty(p);
    out.push_back(p);
  }
  return out;
}

HIMAGELIST Insert(std::unique_ptr<ImageList> p) {
  Table &t = TheTable();
  std::lock_guard<std::mutex> lock(t.lock);
  HIMAGELIST h = (HIMAGELIST)(uintptr_t)(0x50000000u | ((t.nNext++ & 0x3FFFFFF) << 2));
  t.lists[h] = std::move(p);
  return h;
}

int Append(HIMAGELIST himl, std::vector<cairo_surface_t *> images) {
  Table &t = TheTable();
  std::lock_guard<std::mutex> lock(t.lock);
  auto it = t.lists.find(himl);
  if (it == t.lists.end()) {
    for (cairo_surface_t *p : images) cairo_surface_destroy(p);
    return -1;
  }
  int nFirst = int(it->second->images.size());
  for (cairo_surface_t *p : images) it->second->images.push_back(p);
  return images.empty() ? -1 : nFirst;
}

}  // namespace

DWORD LiveImageLists() {
  Table &t = TheTable();
  std::lock_guard<std::mutex> lock(t.lock);
  return DWORD(t.lists.size());
}

// The size of a list's images; false for no list.
bool ImageListSize(HIMAGELIST himl, int *pcx, int *pcy) {
  return WithList(himl, [&](ImageList &l) {
    *pcx = l.cx;
    *pcy = l.cy;
    return true;
  });
}

}  // namespace w32::cc

using namespace w32;
using namespace w32::cc;

W32API_FN HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow) {
  if (cx <= 0 || cy <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_unique<ImageList>();
  p->cx = cx;
  p->cy = cy;
  p->uFlags = flags;
  return Insert(std::move(p));
}

W32API_FN BOOL WINAPI ImageList_Destroy(HIMAGELIST himl) {
  Table &t = TheTable();
  std::unique_ptr<ImageList> p;
  {
    std::lock_guard<std::mutex> lock(t.lock);
    auto it = t.lists.find(himl);
    if (it == t.lists.end()) {
      ws::CountBadUserFree();
      return FALSE;
    }
    p = std::move(it->second);
    t.lists.erase(it);
  }
  return TRUE;
}

W32API_FN int WINAPI ImageList_GetImageCount(HIMAGELIST himl) {
  return WithList(himl, [](ImageList &l) { return int(l.images.size()); });
}

W32API_FN BOOL WINAPI ImageList_SetImageCount(HIMAGELIST himl, UINT uNewCount) {
  return WithList(himl, [&](ImageList &l) {
    while (l.images.size() > uNewCount) {
      cairo_surface_destroy(l.images.back());
      l.images.pop_back();
    }
    while (l.images.size() < uNewCount) l.images.push_back(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, l.cx, l.cy));
    return TRUE;
  });
}

W32API_FN int WINAPI ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask) {
  ImageList shape;
  bool bMask = false;
  if (!WithList(himl, [&](ImageList &l) {
        shape.cx = l.cx;
        shape.cy = l.cy;
        bMask = (l.uFlags & ILC_MASK) != 0;
        return true;
      }))
    return -1;
  return Append(himl, Cut(shape, hbmImage, bMask ? hbmMask : nullptr, CLR_NONE, false));
}

W32API_FN int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask) {
  ImageList shape;
  if (!WithList(himl, [&](ImageList &l) {
        shape.cx = l.cx;
        shape.cy = l.cy;
        return true;
      }))
    return -1;
  return Append(himl, Cut(shape, hbmImage, nullptr, crMask, crMask != CLR_NONE));
}

W32API_FN int WINAPI ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon) {
  int cx = 0, cy = 0;
  if (!ImageListSize(himl, &cx, &cy)) return -1;
  cairo_surface_t *p = ws::IconPixels(hicon, cx, cy);
  if (!p) return -1;
  Table &t = TheTable();
  std::lock_guard<std::mutex> lock(t.lock);
  auto it = t.lists.find(himl);
  if (it == t.lists.end()) {
    cairo_surface_destroy(p);
    return -1;
  }
  auto &images = it->second->images;
  if (i < 0 || size_t(i) >= images.size()) {
    images.push_back(p);
    return int(images.size()) - 1;
  }
  cairo_surface_destroy(images[size_t(i)]);
  images[size_t(i)] = p;
  return i;
}

W32API_FN BOOL WINAPI ImageList_Remove(HIMAGELIST himl, int i) {
  return WithList(himl, [&](ImageList &l) {
    if (i == -1) {
      for (cairo_surface_t *p : l.images) cairo_surface_destroy(p);
      l.images.clear();
      return TRUE;
    }
    if (i < 0 || size_t(i) >= l.images.size()) return FALSE;
    cairo_surface_destroy(l.images[size_t(i)]);
    l.images.erase(l.images.begin() + i);
    return TRUE;
  });
}

W32API_FN BOOL WINAPI ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, int dx, int dy, COLORREF rgbBk,
                                       COLORREF rgbFg, UINT fStyle) {
  cairo_surface_t *image = nullptr;
  int cx = 0, cy = 0;
  COLORREF crBk = rgbBk;
  if (!WithList(himl, [&](ImageList &l) {
        if (i < 0 || size_t(i) >= l.images.size()) return false;
        image = cairo_surface_reference(l.images[size_t(i)]);
        cx = l.cx;
        cy = l.cy;
        if (crBk == CLR_DEFAULT) crBk = l.crBk;
        return true;
      }))
    return FALSE;
  if (dx <= 0) dx = cx;
  if (dy <= 0) dy = cy;
  gdi::Guard lock(gdi::Lock());
  gdi::DC *p = gdi::FindDC(hdcDst);
  if (!p) {
    cairo_surface_destroy(image);
    return FALSE;
  }
  if (gdi::Recording())
    gdi::Record(*p, "imagelist x=" + std::to_string(x) + " y=" + std::to_string(y) + " image=" + std::to_string(i));
  cairo_t *cr = gdi::BeginDraw(*p);
  if (cr) {
    POINT d = gdi::ToDevice(*p, x, y);
    cairo_rectangle(cr, d.x, d.y, dx, dy);
    cairo_clip(cr);
    if (!(fStyle & ILD_TRANSPARENT) && crBk != CLR_NONE && crBk != CLR_DEFAULT) {
      gdi::SetSource(cr, crBk);
      cairo_paint(cr);
    }
    cairo_set_source_surface(cr, image, d.x, d.y);
    cairo_paint(cr);
    if (fStyle & (ILD_BLEND50 | ILD_BLEND25)) {
      // Selected or focused: the image blended with the highlight colour where it is not clear.
      gdi::SetSource(cr, GetSysColor(COLOR_HIGHLIGHT));
      cairo_mask_surface(cr, image, d.x, d.y);
    }
    gdi::EndDraw(*p, cr);
  }
  cairo_surface_destroy(image);
  return TRUE;
}

W32API_FN BOOL WINAPI ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle) {
  return ImageList_DrawEx(himl, i, hdcDst, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, fStyle);
}

W32API_FN HICON WINAPI ImageList_GetIcon(HIMAGELIST himl, int i, UINT flags) {
  cairo_surface_t *image = nullptr;
  if (!WithList(himl, [&](ImageList &l) {
        if (i < 0 || size_t(i) >= l.images.size()) return false;
        image = cairo_surface_reference(l.images[size_t(i)]);
        return true;
      }))
    return nullptr;
  HICON h = ws::IconFromPixels(image);
  cairo_surface_destroy(image);
  return h;
}

W32API_FN BOOL WINAPI ImageList_GetIconSize(HIMAGELIST himl, int *cx, int *cy) {
  int a = 0, b = 0;
  if (!ImageListSize(himl, &a, &b)) return FALSE;
  if (cx) *cx = a;
  if (cy) *cy = b;
  return TRUE;
}

W32API_FN COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk) {
  return WithList(himl, [&](ImageList &l) {
    COLORREF old = l.crBk;
    l.crBk = clrBk;
    return old;
  });
}

W32API_FN COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST himl) {
  return WithList(himl, [](ImageList &l) { return l.crBk; });
}

W32API_FN HIMAGELIST WINAPI ImageList_LoadImageA(HINSTANCE hi, LPCSTR lpbmp, int cx, int cGrow, COLORREF crMask,
                                                 UINT uType, UINT uFlags) {
  if (uType == IMAGE_ICON || uType == IMAGE_CURSOR) {
    HICON hIcon = (HICON)LoadImageA(hi, lpbmp, uType, cx, cx, uFlags & ~LR_SHARED);
    if (!hIcon) return nullptr;
    HIMAGELIST h = ImageList_Create(cx, cx, ILC_COLOR32 | ILC_MASK, 1, cGrow);
    ImageList_ReplaceIcon(h, -1, hIcon);
    DestroyIcon(hIcon);
    return h;
  }
  HBITMAP hbm = (HBITMAP)LoadImageA(hi, lpbmp, IMAGE_BITMAP, 0, 0, uFlags & ~LR_SHARED);
  if (!hbm) return nullptr;
  BITMAP bm;
  GetObjectA(hbm, sizeof bm, &bm);
  if (cx <= 0) cx = bm.bmHeight;
  HIMAGELIST h = ImageList_Create(cx, bm.bmHeight, ILC_COLOR32 | (crMask != CLR_NONE ? ILC_MASK : 0),
                                  cx ? bm.bmWidth / cx : 0, cGrow);
  if (h) ImageList_AddMasked(h, hbm, crMask);
  DeleteObject(hbm);
  return h;
}
