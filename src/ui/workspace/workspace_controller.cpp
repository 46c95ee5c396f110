/*
 * Builds the controller's settings and font library from its environment, and stores the folder
 * tree's expansion.
 */
#include "ui/workspace/workspace_controller.h"

#include "platform/font_server_config.h"

#include <QDir>

namespace velumo {

// Read through m_env, since env has been moved from.
WorkspaceController::WorkspaceController(AppEnv env, QObject* parent)
    : QObject(parent)
    , m_env(std::move(env))
    , m_settings(AppSettings::load(m_env.appDataDir))
    , m_fonts(std::make_unique<FontLibrary>(QDir(m_env.appDataDir).filePath(QStringLiteral("fonts")),
                                            fontServerOrigin()))
{
}

WorkspaceController::~WorkspaceController() = default;

void WorkspaceController::saveExpanded()
{
    if (!m_session)
        return;
    try {
        // Saved per library root; a failure is kept in m_error, not thrown.
        m_settings.setExpandedFolders(m_root, m_expanded);
    } catch (...) {
        m_error = std::current_exception();
    }
}

} // namespace velumo
