#include "ui/host/OwedAnswer.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace zarn {

bool windowOwesAnswer(const ImGuiContext& g) {
  // A focus moved by Tab or asked for in code is given in the next frame; a popup is shown from its second frame
  // on.
  return g.NavMoveSubmitted || g.NavMoveForwardToNextFrame || g.NavNextActivateId != 0 ||
         std::any_of(g.OpenPopupStack.begin(), g.OpenPopupStack.end(),
                     [](const ImGuiPopupData& popup) { return !popup.Window || popup.Window->Hidden; });
}

} // namespace zarn
