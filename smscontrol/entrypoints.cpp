// The four entry points of the component library and the factory of its one class.
#include "common/component/component.h"
#include "smscontrol/smspost.h"
#include "vellamosms_export.h"

namespace {

const QString kTypeLibrary = QStringLiteral("Vellamo_SMS_Halberd");
const QString kClassName = QStringLiteral("Vellamo_SMS_Halberd.SMSPost");
const QStringList kInterfaces = {QStringLiteral("_SMSPost")};

// The library's Dialogs service once a host is known: every box goes to the host's service.
class HostDialogs final : public orv::Dialogs
{
public:
    explicit HostDialogs(orv::ComponentFactory::DialogsAccessor host) : m_host(host) {}

protected:
    Answer messageBox(const Message &box, QWidget *parent) override { return m_host().message(box, parent); }
    std::optional<QString> inputBox(const QString &prompt, const QString &title, const QString &initial,
                                     QWidget *parent) override
    {
        return m_host().input(prompt, title, initial, parent);
    }
    QString fileDialog(const FileRequest &request, QWidget *parent) override
    {
        return m_host().file(request, parent);
    }
    std::optional<int> choiceBox(const Choice &box, QWidget *parent) override
    {
        return m_host().choice(box, parent);
    }

private:
    orv::ComponentFactory::DialogsAccessor m_host;
};

class SMSPostFactory final : public orv::ComponentFactory
{
public:
    void useHostDialogs(DialogsAccessor hostDialogs) override
    {
        // A host that shares this library's copy of the service needs no forwarding (and
        // forwarding to itself would never end).
        if (hostDialogs && hostDialogs != &orv::Dialogs::instance)
            orv::Dialogs::install(std::make_unique<HostDialogs>(hostDialogs));
    }
    QWidget *createInstance(QWidget *parent) override { return new orv::SMSPost(parent); }
};

} // namespace

extern "C" {

VELLAMOSMS_EXPORT int orv_register_server()
{
    const QString path = orv::components::libraryContaining(reinterpret_cast<const void *>(&orv_register_server));
    if (path.isEmpty())
        return 1;
    return orv::components::registerClass({kClassName, path, kTypeLibrary, kInterfaces}) ? 0 : 1;
}

VELLAMOSMS_EXPORT int orv_unregister_server()
{
    return orv::components::unregisterClass(kClassName) ? 0 : 1;
}

VELLAMOSMS_EXPORT int orv_get_class_object(const char *className, void **factory)
{
    if (!factory)
        return 1;
    *factory = nullptr;
    if (!className || QString::fromUtf8(className).compare(kClassName, Qt::CaseInsensitive) != 0)
        return 2;
    static SMSPostFactory instance;
    *factory = static_cast<orv::ComponentFactory *>(&instance);
    return 0;
}

VELLAMOSMS_EXPORT int orv_can_unload_now()
{
    return orv::SMSPost::liveInstances() == 0 ? 0 : 1;
}

} // extern "C"
