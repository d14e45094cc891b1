#pragma once
// The workspace listener interface and the workspace slot count.

namespace QN
{
/** Number of workspace slots compiled into these products; only slot 0 is valid. */
constexpr int numWorkspaces = 1;

/** True when the index names a workspace slot (0 .. numWorkspaces - 1). */
constexpr bool isValidWorkspace (int index) noexcept { return index >= 0 && index < numWorkspaces; }

/** Objects that follow the processor's workspace: parameters and the preset manager. */
class WorkspaceListener
{
public:
    virtual ~WorkspaceListener() = default;
    virtual void workspaceChanged (int index) = 0;
    virtual void copyWorkspace (int from, int to) {}
    virtual void swapWorkspaces (int a, int b) {}
};
} // namespace QN
