#include "services/pdf_font_preparing.hpp"

#include <hb-subset.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace vellacorde::services::pdf_fonts {

struct Preparation {
  std::mutex mutex;
  std::condition_variable finished;
  hb_face_t *prepared = nullptr; // set once, under the mutex

  Preparation() = default;
  Preparation(const Preparation &) = delete;
  Preparation &operator=(const Preparation &) = delete;
  ~Preparation() {
    if (prepared)
      hb_face_destroy(prepared);
  }
};

hb_face_t *prepare_for_subsetting(hb_face_t *face) {
  hb_face_t *prepared = hb_subset_preprocess(face);
  // Read from any thread from now on.
  hb_face_make_immutable(prepared);
  return prepared;
}

namespace {

// Preparing passes through some 300 MB per large font: one at a time, so that a document
// printing from the regular and the bold CJK font (or more) never holds them all at once.
// Never destroyed, because a thread may still wait on it while the process exits.
std::mutex &one_preparation_at_a_time() {
  static auto *mutex = new std::mutex;
  return *mutex;
}

} // namespace

std::shared_ptr<Preparation> start_preparing(hb_face_t *face) {
  auto preparation = std::make_shared<Preparation>();
  hb_face_t *source = hb_face_reference(face);
  try {
    std::thread([preparation, source] {
      hb_face_t *prepared = nullptr;
      {
        const std::lock_guard one_at_a_time(one_preparation_at_a_time());
        prepared = prepare_for_subsetting(source);
        hb_face_destroy(source);
#ifdef __GLIBC__
        // Preparing a CJK font passes through some 300 MB that the prepared face (some 50 MB)
        // no longer needs; the allocator would keep it from the rest of the desktop.
        malloc_trim(0);
#endif
      }
      const std::lock_guard lock(preparation->mutex);
      preparation->prepared = prepared;
      preparation->finished.notify_all();
    }).detach();
  } catch (const std::system_error &) {
    hb_face_destroy(source);
    return nullptr; // no thread to spare: the exports go on subsetting from the face itself
  }
  return preparation;
}

hb_face_t *prepared_face(Preparation &preparation) {
  const std::lock_guard lock(preparation.mutex);
  return preparation.prepared ? hb_face_reference(preparation.prepared) : nullptr;
}

void wait_until_prepared(Preparation &preparation) {
  std::unique_lock lock(preparation.mutex);
  preparation.finished.wait(lock, [&] { return preparation.prepared != nullptr; });
}

} // namespace vellacorde::services::pdf_fonts
