#pragma once

struct ImGuiContext;

namespace zarn {

/// Frames in a row that input, or a resting window, waits at most for an answer the window owes: a popup opened,
/// begun and shown takes two, and a window that keeps owing one must not hold input, or keep drawing, for good.
constexpr int kMostAnswerFrames = 4;

/// Whether Dear ImGui has yet to show what was asked of it, which it does only in a later frame: a popup that is
/// not yet begun or is hidden while it sizes itself, a focus moved by Tab or asked for in code.
bool windowOwesAnswer(const ImGuiContext& context);

} // namespace zarn
