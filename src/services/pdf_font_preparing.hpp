#pragma once
// Fonts prepared for subsetting (their tables and look-ups read once), which makes every later
// subset of them quicker and gives the same bytes. A large font takes seconds to prepare, so it
// is prepared on a thread of its own while exports go on subsetting from the font itself.
#include <hb.h>

#include <memory>

namespace vellacorde::services::pdf_fonts {

// The face prepared for subsetting, made now; the caller owns it.
hb_face_t *prepare_for_subsetting(hb_face_t *face);

// One font being prepared in the background. The thread keeps its own reference to the face
// and to this, so neither the font catalogue nor the process waits for it at exit.
struct Preparation;

// Starts preparing the face on a thread of its own, once any other font's preparation is done;
// null when no thread could be started.
std::shared_ptr<Preparation> start_preparing(hb_face_t *face);

// The prepared face once ready (a new reference, which the caller owns), else null.
hb_face_t *prepared_face(Preparation &preparation);

// Waits until the preparation is done.
void wait_until_prepared(Preparation &preparation);

} // namespace vellacorde::services::pdf_fonts
