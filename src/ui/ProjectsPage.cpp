#include "platform/shell.h"
#include "ui/LauncherApp.h"
#include "ui/PageFrame.h"
#include "ui/ProjectTable.h"
#include "ui/RowMenuPlacement.h"
#include "ui/TextField.h"
#include "ui/Widgets.h"
#include "ui/host/UiTheme.h"

#include <cstring>

namespace zarn {
namespace {

// Toolbar.
constexpr float kToolbarTop = 16.0f;
constexpr float kToolbarHeight = 32.0f;
constexpr float kToolbarRightMargin = 24.0f;
constexpr float kToolbarGap = 8.0f;
constexpr float kNewProjectWidth = 126.0f;
constexpr float kAddFromDiskWidth = 148.0f;
constexpr float kSearchWidth = 210.0f;
constexpr float kSearchRadius = 6.0f;
constexpr float kSearchFieldInset = 30.0f;
constexpr float kSearchFieldMargin = 2.0f;
constexpr ImU32 kSearchFill = 0xFF141414;
constexpr ImU32 kMagnifierColour = 0xFF828282;
constexpr ImU32 kClearCrossHovered = 0xFFDCDCDC;
constexpr ImU32 kClearCrossIdle = 0xFF8C8C8C;
constexpr ImU32 kSearchBorderActive = 0xFF5F5A5A;
constexpr ImU32 kSearchBorderHovered = 0xFF464141;
constexpr ImU32 kSearchBorderIdle = 0xFF303030;

// Banner.
constexpr float kBannerHeight = 32.0f;
constexpr float kBannerAdvance = 40.0f;
constexpr ImU32 kBannerFill = 0xFF0F2D3C;
constexpr ImU32 kBannerBorder = 0xFF2882B4;
constexpr ImU32 kBannerText = 0xFF24BFFB;

// Table header.
constexpr float kTableInset = 16.0f;
constexpr float kHeaderHeight = 30.0f;
constexpr float kHeaderFontSize = 12.5f;
constexpr float kStarRadius = 6.5f;
constexpr ImU32 kFavouriteStar = 0xFF24BFFB;
constexpr ImU32 kHeaderStarHovered = 0xFFDCDCDC;
constexpr ImU32 kHeaderStarIdle = 0xFF828282;
constexpr ImU32 kSortedLabel = 0xFFF5F5F5;
constexpr ImU32 kHoveredLabel = 0xFFD2D2D2;
constexpr ImU32 kIdleLabel = 0xFFA0A0A0;
constexpr ImU32 kHeaderDivider = 0xFF282828;
/// Where the platform and editor columns start, as fractions of the table's width.
constexpr float kPlatformColumn = 0.58f;
constexpr float kEditorColumn = 0.76f;

// Rows.
constexpr float kRowHeight = 52.0f;
constexpr float kRowTextLeft = 54.0f;
constexpr ImU32 kRowHighlight = 0xFF262424;
constexpr ImU32 kRowSeparator = 0xFF222222;
constexpr ImU32 kRowStarHovered = 0xFFC8C8C8;
constexpr ImU32 kRowStarIdle = 0xFF646464;
constexpr ImU32 kNameColour = 0xFFF0F0F0;
constexpr ImU32 kMissingNameColour = 0xFF4444EF;
constexpr ImU32 kPathColour = 0xFF8C8C8C;
constexpr ImU32 kMissingPathColour = 0xFF7878EF;
constexpr ImU32 kColumnText = 0xFFB4B4B4;
constexpr ImU32 kDotsHovered = 0xFFFFFFFF;
constexpr ImU32 kDotsIdle = 0xFF8C8C8C;
constexpr const char* kMissingSuffix = " - missing";
constexpr const char* kContextMenu = "##project_context_menu";

// Empty state.
constexpr ImU32 kEmptyIcon = 0xFF8C8C8C;
constexpr ImU32 kEmptyTitle = 0xFFE6E6E6;
constexpr ImU32 kEmptyMessage = 0xFF969696;
constexpr ImU32 kImportIcon = 0xFFC8C8C8;

ImVec2 offset(ImVec2 at, float dx, float dy) { return ImVec2(at.x + dx, at.y + dy); }

/// A square hit area around `centre`.
ImRect squareAround(ImVec2 centre, float side) {
  return ImRect(offset(centre, -side / 2.0f, -side / 2.0f), offset(centre, side / 2.0f, side / 2.0f));
}

/// Draws `text` with its top centred on `centreX`.
void drawCentredText(ImDrawList* drawList, float fontSize, float centreX, float top, ImU32 colour,
                     const char* text) {
  ImFont* font = uiThemeFont(fontSize);
  const ImVec2 size = font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, text);
  drawList->AddText(font, font->FontSize, ImVec2(centreX - size.x / 2.0f, top), colour, text);
}

/// The search box, drawn in the toolbar at `box`. Edits `text` in place.
void drawSearchBox(ImDrawList* drawList, const ImRect& box, char (&text)[128]) {
  const bool textPresent = text[0] != '\0';
  const float radius = uiThemePx(kSearchRadius);
  drawList->AddRectFilled(box.Min, box.Max, kSearchFill, radius);

  // Pointer tests come before the field, so that the click that clears is not also the one that focuses.
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  const ImRect clearZone(ImVec2(box.Max.x - uiThemePx(26), box.Min.y), ImVec2(box.Max.x - uiThemePx(4), box.Max.y));
  const bool inClearZone = textPresent && clearZone.Contains(mouse);
  const bool boxHovered = box.Contains(mouse);
  if (inClearZone && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
    text[0] = '\0';
  }
  // The focus follows the release of a click that began in the box: Dear ImGui 1.86 drops a focus request made
  // in the frame of the press, because the press itself makes the window's drag the active item.
  const ImVec2 pressedAt = ImGui::GetIO().MouseClickedPos[ImGuiMouseButton_Left];
  if (boxHovered && !inClearZone && ImGui::IsMouseReleased(ImGuiMouseButton_Left) && box.Contains(pressedAt) &&
      !clearZone.Contains(pressedAt)) {
    ImGui::SetKeyboardFocusHere();
  }

  const float r = 5.5f;
  const ImVec2 anchor = offset(box.Min, uiThemePx(15), uiThemePx(16));
  const ImVec2 lens = offset(anchor, -uiThemePx(0.25f * r), -uiThemePx(0.25f * r));
  drawList->AddCircle(lens, uiThemePx(0.65f * r), kMagnifierColour, 16, 1.3f);
  drawList->AddLine(offset(lens, uiThemePx(0.45f * r), uiThemePx(0.45f * r)),
                    offset(anchor, uiThemePx(0.85f * r), uiThemePx(0.85f * r)), kMagnifierColour, 1.6f);

  ImFont* font = uiThemeFont(13);
  ImGui::PushFont(font);
  // The field reaches a little left of its text: it clips what it draws to its frame, and a glyph's picture may
  // start a fraction of a pixel left of the pen.
  const float margin = uiThemePx(kSearchFieldMargin);
  ImGui::SetCursorScreenPos(offset(box.Min, uiThemePx(kSearchFieldInset) - margin, 0.0f));
  ImGui::PushItemWidth(uiThemePx(textPresent ? kSearchWidth - 52.0f : kSearchWidth - 38.0f) + margin);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                      ImVec2(margin, (uiThemePx(kToolbarHeight) - font->FontSize) / 2.0f));
  constexpr ImGuiCol kTransparentColours[] = {ImGuiCol_FrameBg, ImGuiCol_FrameBgHovered, ImGuiCol_FrameBgActive,
                                              ImGuiCol_Border};
  for (const ImGuiCol colour : kTransparentColours) {
    ImGui::PushStyleColor(colour, IM_COL32(0, 0, 0, 0));
  }
  textField("##ProjectSearch", "Search", text);
  const bool fieldActive = ImGui::IsItemActive();
  // Escape also ends the edit inside Dear ImGui in this very frame, so the field counts as active when it was
  // active as the frame began.
  if ((fieldActive || ImGui::IsItemDeactivated()) &&
      ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), true)) {
    text[0] = '\0';
  }
  ImGui::PopStyleColor(IM_ARRAYSIZE(kTransparentColours));
  ImGui::PopStyleVar();
  ImGui::PopItemWidth();
  ImGui::PopFont();

  if (textPresent) {
    const ImVec2 cross = ImVec2(box.Max.x - uiThemePx(15), box.Min.y + uiThemePx(16));
    const float arm = uiThemePx(3.5f);
    const ImU32 colour = inClearZone ? kClearCrossHovered : kClearCrossIdle;
    drawList->AddLine(offset(cross, -arm, -arm), offset(cross, arm, arm), colour, 1.2f);
    drawList->AddLine(offset(cross, -arm, arm), offset(cross, arm, -arm), colour, 1.2f);
  }
  const ImU32 border = fieldActive ? kSearchBorderActive : boxHovered ? kSearchBorderHovered : kSearchBorderIdle;
  drawList->AddRect(box.Min, box.Max, border, radius, ImDrawFlags_RoundCornersAll, 1.0f);
}

/// What the column headers share: the font, the header's top, height and centre line, the labels' top.
struct HeaderRow {
  ImDrawList* drawList;
  ImFont* font;
  float top;
  float height;
  float centre;
  float labelTop;
};

/// The star in the header, which puts favourites first.
void drawFavouritesHeader(const HeaderRow& header, float centreX, bool& favoritesFirst) {
  const std::optional<ButtonState> state =
      addButtonItem("##header_star_sort", squareAround(ImVec2(centreX, header.centre), uiThemePx(24)));
  if (!state) {
    return;
  }
  if (state->pressed) {
    favoritesFirst = !favoritesFirst;
  }
  const ImU32 colour = favoritesFirst ? kFavouriteStar : state->hovered ? kHeaderStarHovered : kHeaderStarIdle;
  drawStar(header.drawList, ImVec2(centreX, header.centre), uiThemePx(kStarRadius), colour, favoritesFirst);
}

/// One clickable column header: a click orders by its column, a second click turns the direction.
void sortHeader(const HeaderRow& header, const char* label, float x, ProjectSortColumn column,
                ProjectSortColumn& sortColumn, bool& sortAscending) {
  const ImVec2 labelSize = header.font->CalcTextSizeA(header.font->FontSize, FLT_MAX, 0.0f, label);
  const ImRect hitArea(ImVec2(x, header.top), ImVec2(x + labelSize.x + uiThemePx(14), header.top + header.height));
  const std::optional<ButtonState> state = addButtonItem(label, hitArea);
  const bool hovered = state && state->hovered;
  if (state && state->pressed) {
    sortAscending = sortColumn == column ? !sortAscending : true;
    sortColumn = column;
  }
  if (hovered) {
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  }
  const bool sorted = sortColumn == column;
  const ImU32 colour = sorted ? kSortedLabel : hovered ? kHoveredLabel : kIdleLabel;
  header.drawList->AddText(header.font, header.font->FontSize, ImVec2(x, header.labelTop), colour, label);
  if (!sorted) {
    return;
  }
  const float s = uiThemePx(3);
  const float g = x + labelSize.x + uiThemePx(4);
  // Points listed clockwise on screen for the anti-aliased fill.
  if (sortAscending) {
    header.drawList->AddTriangleFilled(ImVec2(g + s, header.centre - 0.8f * s),
                                       ImVec2(g + 2.0f * s, header.centre + 0.6f * s),
                                       ImVec2(g, header.centre + 0.6f * s), colour);
  } else {
    header.drawList->AddTriangleFilled(ImVec2(g + s, header.centre + 0.8f * s), ImVec2(g, header.centre - 0.6f * s),
                                       ImVec2(g + 2.0f * s, header.centre - 0.6f * s), colour);
  }
}

enum class EmptyStateChoice { None, ClearSearch, ImportProjects, NewProject };

/// The page without rows: nothing stored yet, or nothing that matches the search.
EmptyStateChoice drawEmptyState(ImDrawList* drawList, ImVec2 centre, bool noMatches) {
  const float cx = centre.x;
  const float cy = centre.y;
  const float s = uiThemePx(30);
  const ImVec2 middle(cx, cy - uiThemePx(28));
  const ImVec2 corners[] = {
      offset(middle, 0.0f, -s),          offset(middle, 0.866f * s, -0.5f * s), offset(middle, 0.866f * s, 0.5f * s),
      offset(middle, 0.0f, s),           offset(middle, -0.866f * s, 0.5f * s), offset(middle, -0.866f * s, -0.5f * s),
  };
  drawList->AddPolyline(corners, IM_ARRAYSIZE(corners), kEmptyIcon, ImDrawFlags_Closed, 1.5f);
  for (const int corner : {0, 2, 4}) {
    drawList->AddLine(middle, corners[corner], kEmptyIcon, 1.5f);
  }

  drawCentredText(drawList, 17, cx, cy + uiThemePx(20), kEmptyTitle,
                  noMatches ? "No matching projects" : "No projects");
  drawCentredText(drawList, 13, cx, cy + uiThemePx(44), kEmptyMessage,
                  noMatches ? "No project matches your search criteria. Try a different search."
                            : "Create a new project or select your projects folder to get started.");

  const float top = cy + uiThemePx(76);
  const float height = uiThemePx(34);
  if (noMatches) {
    const float width = uiThemePx(120);
    return secondaryButton("Clear search", ImVec2(cx - width / 2.0f, top), ImVec2(width, height), 13.0f)
               ? EmptyStateChoice::ClearSearch
               : EmptyStateChoice::None;
  }
  const float importWidth = uiThemePx(148);
  const float newWidth = uiThemePx(130);
  const float left = cx - (importWidth + uiThemePx(12) + newWidth) / 2.0f;
  EmptyStateChoice choice = EmptyStateChoice::None;
  if (secondaryButton("Import projects", ImVec2(left, top), ImVec2(importWidth, height), 13.0f)) {
    choice = EmptyStateChoice::ImportProjects;
  }
  drawFolderIcon(drawList, ImVec2(left + uiThemePx(14), top + uiThemePx(10)), uiThemePx(14), kImportIcon);
  if (primaryButton("+ New project", ImVec2(left + importWidth + uiThemePx(12), top), ImVec2(newWidth, height),
                    13.5f)) {
    choice = EmptyStateChoice::NewProject;
  }
  return choice;
}

/// The popup `id` when it is open at the current level of the popup stack; null otherwise.
const ImGuiPopupData* openPopupHere(ImGuiID id) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  const int level = g.BeginPopupStack.Size;
  return level < g.OpenPopupStack.Size && g.OpenPopupStack[level].PopupId == id ? &g.OpenPopupStack[level] : nullptr;
}

/// Places the row's open menu from where it hangs in the row as laid out in this frame, since Dear ImGui keeps a
/// popup where it first appeared, which leaves it behind when the window changes size. The menu closes once that
/// point has scrolled out of the list's view, where it would hang over the header or nothing. (A row that is not
/// drawn at all closes its menu through Dear ImGui: a popup that is not drawn loses the focus and closes.)
void holdMenuToRow(const ImRect& row) {
  ImGuiWindow* list = ImGui::GetCurrentWindow();
  const OpenRowMenu menu = openRowMenu(list->RootWindow->StateStorage);
  const ImGuiPopupData* popup = openPopupHere(ImGui::GetID(kContextMenu));
  if (!popup || popup->PopupId != menu.popup) {
    return;
  }
  const ImVec2 point = rowPointOnScreen(menu.anchor, row);
  if (!list->InnerRect.Contains(point)) {
    ImGui::ClosePopupToLevel(ImGui::GetCurrentContext()->BeginPopupStack.Size, true);
    return;
  }
  // Until the menu has been measured, Dear ImGui places it as any popup that appears.
  if (!popup->Window || popup->Window->Appearing) {
    return;
  }
  ImGui::SetNextWindowPos(menuPositionAt(point, popup->Window->Size, ImGui::GetPopupAllowedExtentRect(popup->Window)));
}

} // namespace

void LauncherApp::drawProjectsPage() {
  // The rows draw from the outside watch's last answer; the page hands it the rows it drew as it ends.
  outsideView = outsideWatch.view();
  projectPathsInView.clear();

  const ImRect page = drawPageFrame("Projects");
  ImDrawList* drawList = ImGui::GetWindowDrawList();
  const float left = page.Min.x;
  const float right = page.Max.x;
  const float width = page.GetWidth();

  // The toolbar, laid out from the right edge.
  const float toolbarTop = page.Min.y + uiThemePx(kToolbarTop);
  const float toolbarHeight = uiThemePx(kToolbarHeight);
  const float newProjectLeft = right - uiThemePx(kToolbarRightMargin + kNewProjectWidth);
  const float addFromDiskLeft = newProjectLeft - uiThemePx(kToolbarGap + kAddFromDiskWidth);
  const float searchLeft = addFromDiskLeft - uiThemePx(kToolbarGap + kSearchWidth);
  const ImRect searchBox(ImVec2(searchLeft, toolbarTop),
                         ImVec2(searchLeft + uiThemePx(kSearchWidth), toolbarTop + toolbarHeight));
  drawSearchBox(drawList, searchBox, searchText);
  if (secondaryButton("Add project from disk", ImVec2(addFromDiskLeft, toolbarTop),
                      ImVec2(uiThemePx(kAddFromDiskWidth), toolbarHeight), 13.0f)) {
    addProjectFromDisk();
  }
  if (primaryButton("+ New project", ImVec2(newProjectLeft, toolbarTop),
                    ImVec2(uiThemePx(kNewProjectWidth), toolbarHeight), 13.5f)) {
    openNewProjectModal();
  }

  float y = toolbarTop + toolbarHeight + uiThemePx(16);
  if (!statusBanner.empty()) {
    const ImVec2 bannerMin(left + uiThemePx(24), y);
    const ImVec2 bannerMax(right - uiThemePx(24), y + uiThemePx(kBannerHeight));
    drawList->AddRectFilled(bannerMin, bannerMax, kBannerFill, uiThemePx(6));
    drawList->AddRect(bannerMin, bannerMax, kBannerBorder, uiThemePx(6), ImDrawFlags_RoundCornersAll, 1.0f);
    ImFont* font = uiThemeFont(12);
    const std::string_view banner = uiThemeText(statusBanner);
    drawList->AddText(font, font->FontSize, offset(bannerMin, uiThemePx(12), uiThemePx(8)), kBannerText,
                      banner.data(), banner.data() + banner.size());
    y += uiThemePx(kBannerAdvance);
  }

  // The header: favourites star and the three sort headers, which change the order before the rows are built.
  ImFont* headerFont = uiThemeFont(kHeaderFontSize);
  const float headerCentre = y + uiThemePx(kHeaderHeight / 2.0f);
  const HeaderRow header{drawList, headerFont, y, uiThemePx(kHeaderHeight), headerCentre,
                         headerCentre - headerFont->FontSize / 2.0f};
  const float tableLeft = left + uiThemePx(kTableInset);
  const float tableWidth = width - uiThemePx(2.0f * kTableInset);
  drawFavouritesHeader(header, tableLeft + uiThemePx(22), favoritesFirst);
  sortHeader(header, "Name", tableLeft + uiThemePx(kRowTextLeft), ProjectSortColumn::Name, sortColumn, sortAscending);
  sortHeader(header, "Platform", tableLeft + kPlatformColumn * tableWidth, ProjectSortColumn::Platform, sortColumn,
             sortAscending);
  sortHeader(header, "Editor version", tableLeft + kEditorColumn * tableWidth, ProjectSortColumn::EditorVersion,
             sortColumn, sortAscending);
  const float headerBottom = y + uiThemePx(kHeaderHeight);
  drawList->AddLine(ImVec2(left + uiThemePx(20), headerBottom), ImVec2(right - uiThemePx(20), headerBottom),
                    kHeaderDivider, 1.0f);

  // Which rows, in which order.
  const ProjectList& projects = settings->projects();
  const std::vector<std::string> words = searchWords(searchText);
  std::vector<std::int32_t> rows = visibleProjectRows(projects, words);
  ProjectRowOrder order{favoritesFirst, sortColumn, sortAscending, {}};
  std::string fallbackLabel;
  if (sortColumn == ProjectSortColumn::EditorVersion) {
    fallbackLabel = fallbackEditorLabel(outsideView.installedVersion);
    order.fallbackEditorLabel = fallbackLabel;
  }
  orderProjectRows(projects, order, rows);

  const float listTop = headerBottom + uiThemePx(4);
  const float listHeight = page.Max.y - listTop - uiThemePx(12);
  if (rows.empty()) {
    ImGui::PushID("empty_projects");
    const bool noMatches = !projects.empty() && !words.empty();
    switch (drawEmptyState(drawList, ImVec2(left + width / 2.0f, listTop + 0.38f * listHeight), noMatches)) {
    case EmptyStateChoice::ClearSearch:
      searchText[0] = '\0';
      break;
    case EmptyStateChoice::ImportProjects:
      addProjectFromDisk();
      break;
    case EmptyStateChoice::NewProject:
      openNewProjectModal();
      break;
    case EmptyStateChoice::None:
      break;
    }
    ImGui::PopID();
    watchProjectsInView();
    return;
  }

  ImGui::SetCursorScreenPos(ImVec2(tableLeft, listTop));
  ImGui::BeginChild("##ProjectsTableList", ImVec2(tableWidth, listHeight), false, ImGuiWindowFlags_NoBackground);
  // Only the rows in view are visited; the clipper keeps every other row's place, so the geometry is that of
  // rows stacked one after another with the style's item spacing.
  ImGuiListClipper clipper;
  clipper.Begin(static_cast<int>(rows.size()), uiThemePx(kRowHeight) + ImGui::GetStyle().ItemSpacing.y);
  while (clipper.Step()) {
    for (int rowNumber = clipper.DisplayStart; rowNumber < clipper.DisplayEnd; ++rowNumber) {
      drawProjectRow(rowNumber, rows);
    }
  }
  ImGui::EndChild();
  watchProjectsInView();
}

void LauncherApp::watchProjectsInView() {
  outsideWatch.watch({.projectPaths = projectPathsInView,
                      .versionFile = updateManager ? updateManager->versionFilePath() : std::string()});
}

void LauncherApp::drawProjectRow(std::int32_t rowNumber, const std::vector<std::int32_t>& visibleRows) {
  const std::int32_t index = visibleRows[static_cast<std::size_t>(rowNumber)];
  // The stored list may be replaced by any action below, and shortened by a removal in an earlier row: the
  // record is looked up again after each such call instead of being held.
  const auto storedRecord = [this, index]() -> const ProjectRecord* {
    const ProjectList& projects = settings->projects();
    return index >= 0 && static_cast<std::size_t>(index) < projects.size()
               ? &projects[static_cast<std::size_t>(index)]
               : nullptr;
  };
  if (!storedRecord()) {
    return;
  }

  ImGui::PushID(index);
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  ImDrawList* drawList = window->DrawList;
  const ImVec2 origin = window->DC.CursorPos;
  const float w = ImGui::GetContentRegionAvail().x;
  const float h = uiThemePx(kRowHeight);
  const ImRect row(origin, offset(origin, w, h));
  ImGui::ItemSize(row.GetSize());
  const ImGuiID rowId = window->GetID("##project_row");
  if (!ImGui::ItemAdd(row, rowId)) {
    ImGui::PopID();
    return;
  }

  // The star and the dots are buttons of their own; the row is one only where neither is.
  const float middle = origin.y + uiThemePx(26);
  const ImVec2 starCentre(origin.x + uiThemePx(22), middle);
  const ImVec2 dotsCentre(origin.x + w - uiThemePx(28), middle);
  const ImRect starArea = squareAround(starCentre, uiThemePx(24));
  const ImRect dotsArea = squareAround(dotsCentre, uiThemePx(28));
  const ButtonState star = addButtonItem("##star_toggle", starArea).value_or(ButtonState{});
  const ButtonState dots = addButtonItem("##dots_menu", dotsArea).value_or(ButtonState{});
  ButtonState rowState;
  const bool overHitArea =
      ImGui::IsMouseHoveringRect(starArea.Min, starArea.Max) || ImGui::IsMouseHoveringRect(dotsArea.Min, dotsArea.Max);
  if (!overHitArea && !star.held && !dots.held) {
    rowState.pressed = ImGui::ButtonBehavior(row, rowId, &rowState.hovered, &rowState.held, ImGuiButtonFlags_None);
    ImGui::KeepAliveID(rowId);
  } else {
    rowState.hovered = ImGui::IsMouseHoveringRect(row.Min, row.Max);
  }
  const bool rowHovered = rowState.hovered || rowState.held || star.hovered || dots.hovered;

  if (rowHovered) {
    drawList->AddRectFilled(row.Min, row.Max, kRowHighlight, uiThemePx(6));
  }
  drawList->AddLine(ImVec2(origin.x + uiThemePx(8), row.Max.y), ImVec2(row.Max.x - uiThemePx(8), row.Max.y),
                    kRowSeparator, 1.0f);

  if (star.pressed) {
    settings->toggleFavorite(storedRecord()->path);
    settings->save();
  }
  const ProjectRecord& record = *storedRecord();
  const ImU32 starColour = record.favorite ? kFavouriteStar : star.hovered ? kRowStarHovered : kRowStarIdle;
  drawStar(drawList, starCentre, uiThemePx(kStarRadius), starColour, record.favorite);

  projectPathsInView.push_back(record.path);
  // A row not looked at yet draws as present: its answer comes within a look.
  const bool exists = !outsideView.projectMissing(record.path);
  drawList->PushClipRect(ImVec2(origin.x + uiThemePx(kRowTextLeft), origin.y),
                         ImVec2(origin.x + kPlatformColumn * w - uiThemePx(16), row.Max.y), true);
  ImFont* nameFont = uiThemeFont(14);
  const std::string_view name = uiThemeText(record.name);
  drawList->AddText(nameFont, nameFont->FontSize, offset(origin, uiThemePx(kRowTextLeft), uiThemePx(8)),
                    exists ? kNameColour : kMissingNameColour, name.data(), name.data() + name.size());
  ImFont* pathFont = uiThemeFont(11.5f);
  const std::string missingPath = exists ? std::string() : record.path + kMissingSuffix;
  const std::string_view path = uiThemePathText(exists ? record.path : missingPath);
  drawList->AddText(pathFont, pathFont->FontSize, offset(origin, uiThemePx(kRowTextLeft), uiThemePx(28)),
                    exists ? kPathColour : kMissingPathColour, path.data(), path.data() + path.size());
  drawList->PopClipRect();

  ImFont* columnFont = uiThemeFont(kHeaderFontSize);
  const float columnTop = middle - columnFont->FontSize / 2.0f;
  const std::string_view platform = projectPlatformLabel(record);
  const std::string editor = editorLabel(record, outsideView.installedVersion);
  uiThemeRequestGlyphs(platform);
  uiThemeRequestGlyphs(editor);
  drawList->AddText(columnFont, columnFont->FontSize, ImVec2(origin.x + kPlatformColumn * w, columnTop), kColumnText,
                    platform.data(), platform.data() + platform.size());
  drawList->AddText(columnFont, columnFont->FontSize, ImVec2(origin.x + kEditorColumn * w, columnTop), kColumnText,
                    editor.c_str());

  const ImU32 dotsColour = dots.hovered ? kDotsHovered : kDotsIdle;
  for (const float dx : {-6.0f, 0.0f, 6.0f}) {
    drawList->AddCircleFilled(offset(dotsCentre, uiThemePx(dx), 0.0f), 1.5f, dotsColour);
  }

  if (dots.pressed || (rowHovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right))) {
    ImGui::OpenPopup(kContextMenu);
    // The menu hangs from where it opened, held by the column there: the dots keep to the row's right edge,
    // the platform and editor columns to their share of its width, the star and the name to its left edge.
    const RowColumnStart columns[] = {
        {kPlatformColumn, 0.0f}, {kEditorColumn, 0.0f}, {1.0f, dotsArea.Min.x - row.Max.x}};
    const ImGuiPopupData& opened = ImGui::GetCurrentContext()->OpenPopupStack.back();
    keepOpenRowMenu(window->RootWindow->StateStorage,
                    OpenRowMenu{opened.PopupId, rowPointAt(opened.OpenPopupPos, row, columns)});
  }
  if (rowState.pressed && exists) {
    openProject(index);
  }

  holdMenuToRow(row);
  if (ImGui::BeginPopup(kContextMenu)) {
    // Copies: every entry may replace the stored list.
    const ProjectRecord* current = storedRecord();
    const std::string recordPath = current ? current->path : std::string();
    const bool favourite = current && current->favorite;
    if (ImGui::MenuItem("Open Project", nullptr, false, exists)) {
      openProject(index);
    }
    if (ImGui::MenuItem(favourite ? "Remove from Favorites" : "Add to Favorites")) {
      settings->toggleFavorite(recordPath);
      settings->save();
    }
    if (ImGui::MenuItem("Show in File Manager", nullptr, false, exists)) {
      openFolder(projectLocation(recordPath));
    }
    ImGui::Separator();
    if (ImGui::MenuItem("Remove From List") && storedRecord()) {
      ProjectList remaining = settings->projects();
      remaining.erase(remaining.begin() + index);
      settings->setProjects(remaining);
      settings->save();
    }
    ImGui::EndPopup();
  }
  ImGui::PopID();
}

} // namespace zarn
