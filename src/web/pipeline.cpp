/*
 * Chains the stages by recursion: each receives a callback that runs the next index, and running
 * past the last throws.
 */
#include "web/pipeline.h"

#include <stdexcept>

namespace pennrix::web {

Response Pipeline::run_from(std::size_t index, RequestContext& context) const {
    if (index >= m_stages.size())
        throw std::logic_error("Die letzte Stufe hat nicht geantwortet");
    return m_stages[index]->handle(
        context, [this, index](RequestContext& inner) { return run_from(index + 1, inner); });
}

}  // namespace pennrix::web
