// The request pipeline: stages that each may answer at once or pass the request on.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "web/response.h"

namespace pennrix::web {

class RequestContext;

class Stage {
  public:
    using Next = std::function<Response(RequestContext&)>;
    virtual ~Stage() = default;
    // Answers the request, usually by calling `next` and working on its response.
    virtual Response handle(RequestContext& context, const Next& next) = 0;
};

class Pipeline {
  public:
    void add(std::unique_ptr<Stage> stage) { m_stages.push_back(std::move(stage)); }
    // Runs the stages in the order added; the last one must answer.
    Response run(RequestContext& context) const { return run_from(0, context); }

  private:
    Response run_from(std::size_t index, RequestContext& context) const;

    std::vector<std::unique_ptr<Stage>> m_stages;
};

}  // namespace pennrix::web
