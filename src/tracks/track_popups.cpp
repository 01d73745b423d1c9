// The bodies of the Save, Load and Remove track popups.
#include "tracks/track_popups.h"

#include "common/tool_state.h"
#include "imgui.h"
#include "overlay/overlay_config.h"
#include "tracks/track_changes.h"
#include "tracks/track_files.h"
#include "tracks/track_manager.h"

namespace vistrane {

namespace {

constexpr ImU32 red = 0xFF0000FF;

ImVec2 ButtonSize() {
    const float scale = OverlayScale();
    return ImVec2(120.0f * scale, 30.0f * scale);
}

// The error line shared by the Save and Load popups, in red under the button.
void DrawTrackMessage() {
    if (!trackMessage) return;
    ImGui::PushStyleColor(ImGuiCol_Text, red);
    ImGui::TextUnformatted(trackMessage);
    ImGui::PopStyleColor();
}

} // namespace

void DrawSaveTrackPopup() {
    ImGui::TextUnformatted("File name:");
    ImGui::SameLine();
    ImGui::InputText("##FileName", trackFileName, sizeof trackFileName);
    ImGui::SameLine();
    ImGui::TextUnformatted(".bin");
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 15.0f * OverlayScale());
    if (ImGui::Button("Save", ButtonSize())) {
        trackMessage = nullptr;
        if (trackFileName[0] == '\0') {
            trackMessage = "Enter the file name";
        } else if (!SaveTrackFile(trackFileName)) {
            trackMessage = "Unable to save";
        } else {
            toolState.savePopupOpen = false;
            if (CameraTrack* track = CurrentTrack()) {
                track->name = trackFileName;
                NoteTrackChange();
            }
        }
    }
    DrawTrackMessage();
}

void DrawLoadTrackPopup() {
    const float scale = OverlayScale();
    if (ImGui::BeginListBox("##LoadTracksListBox", ImVec2(470.0f * scale, 195.0f * scale))) {
        for (std::size_t i = 0; i < trackFileList.size(); ++i) {
            const std::int32_t index = static_cast<std::int32_t>(i);
            ImGui::PushID(index);
            if (ImGui::Selectable(trackFileList[i].c_str(), index == selectedFile)) selectedFile = index;
            ImGui::PopID();
        }
        ImGui::EndListBox();
    }
    if (ImGui::Button("Load", ButtonSize())) {
        trackMessage = nullptr;
        if (selectedFile == -1) {
            trackMessage = "Choose a file to load";
        } else if (LoadTrackFile(selectedFile)) {
            toolState.loadPopupOpen = false;
            NoteTrackChange();
        } else {
            trackMessage = "Unable to load";
        }
    }
    DrawTrackMessage();
}

void DrawRemoveTrackPopup() {
    const float scale = OverlayScale();
    ImGui::TextUnformatted("Are you sure you want to remove the current track?");
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 25.0f * scale);
    if (ImGui::Button("Yes", ButtonSize())) {
        RemoveCurrentTrack();
        toolState.removeTrackPopupOpen = false;
    }
    ImGui::SameLine();
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 100.0f * scale);
    if (ImGui::Button("Cancel", ButtonSize())) toolState.removeTrackPopupOpen = false;
}

} // namespace vistrane
