// Taking result changes back from their history line ("Rückgängig"): one change, or every
// change of one column save. A result changed again since is overwritten only after the
// teacher has seen its current value and confirmed.
#pragma once

#include "web/response.h"

namespace pennrix::web {
class RequestContext;
}

namespace pennrix::pages::history {

// Posted fields: `bestaetigt` "ja" once the teacher has confirmed; `zurueck` "notenseite" or
// "schueler" to go back to the grade page or the student page of the change (else the change
// history); the history's filter parameters, kept for the way back.
web::Response grade_change_undo(web::RequestContext& context);
web::Response grade_save_undo(web::RequestContext& context);

}  // namespace pennrix::pages::history
