#pragma once
// PlatformServices: one engine's way to the host program — the engine's end of the "velumo/platform"
// channel and the services that use it (sharing and export, the file manager). Start-up makes one per
// engine with that engine's messenger and attaches it to the engine's root window (ui/widgets/
// engine_services.h); nothing in it is shared between engines. UI thread only.

#include "kit/engines/method_channel.h"
#include "platform/file_manager.h"
#include "platform/share_export.h"

#include <QObject>
#include <QVariant>

namespace velumo {

class PlatformServices : public QObject {
    Q_OBJECT
public:
    // `messenger` is the engine's end of its link to the host (owned elsewhere; null: every call is
    // answered "not implemented").
    explicit PlatformServices(kit::BinaryMessenger* messenger, QObject* parent = nullptr);
    ~PlatformServices() override;

    kit::BinaryMessenger* messenger() const { return m_messenger; }
    // "velumo/platform" on the engine's messenger.
    const kit::MethodChannel& channel() const { return m_channel; }

    // Invokes `method` without waiting: its answer and any failure are ignored.
    void post(const QString& method, const QVariant& arguments = {}) const;

    // Opening and revealing in the file manager (replaceable).
    FileManager& fileManager() { return m_fileManager; }
    // Sharing, exporting, printing and copying pages (replaceable).
    ShareExport& shareExport() { return m_shareExport; }

private:
    kit::BinaryMessenger* m_messenger;
    kit::MethodChannel m_channel;
    FileManager m_fileManager;
    ShareExport m_shareExport;
};

} // namespace velumo
