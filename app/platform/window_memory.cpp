#include "platform/window_memory.h"

#include <QBackingStore>
#include <QImage>
#include <QWidget>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#include <unistd.h>

#include <thread>
#endif

void WindowMemory::prepare(QWidget *window)
{
#if defined(Q_OS_LINUX) && defined(MADV_POPULATE_WRITE)
    if (!window || !window->isWindow()) return;
    window->winId();
    QBackingStore *store = window->backingStore();
    if (!store) return;
    // The size the first frame will ask for, so that it keeps this memory.
    if (store->size() != window->size()) store->resize(window->size());
    QPaintDevice *device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image) return;
    QImage *image = static_cast<QImage *>(device);
    if (image->isNull()) return;
    const auto page = static_cast<quintptr>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<quintptr>(image->constBits()) & ~(page - 1);
    const auto end = reinterpret_cast<quintptr>(image->constBits()) + quintptr(image->sizeInBytes());
    // On a thread of its own, while the window is laid out and shown: the first paint touching a page not yet
    // made ready simply faults it in. Only page tables change, so memory freed meanwhile (the window resized or
    // gone) comes to no harm: the call then fails or readies pages nobody reads. Older kernels refuse it; the
    // first frame then faults the memory in as before.
    std::thread([start, end] { madvise(reinterpret_cast<void *>(start), end - start, MADV_POPULATE_WRITE); }).detach();
#else
    Q_UNUSED(window);
#endif
}
