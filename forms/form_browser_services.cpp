/*
 * Holds two program-wide hooks that forms read without knowing who filled them: a services pointer
 * and a factory of page views. Each sits in a function-local static, made on first use, so it can
 * be installed even while other statics are being initialised. CreatePageView asks the factory
 * first and falls back to a label that shows the address.
 */
#include "form_browser_services.h"

#include <QLabel>

namespace {

TPageViewFactory &PageViewFactory()
{
    static TPageViewFactory factory;
    return factory;
}

// The stand-in: the address as text, no history.
class TAddressView : public IPageView
{
public:
    explicit TAddressView(QWidget *parent) : m_label(new QLabel(parent))
    {
        m_label->setObjectName(QStringLiteral("lbPageAddress"));
        m_label->setAlignment(Qt::AlignCenter);
        m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    QWidget *Widget() override { return m_label; }
    void Navigate(const QString &address) override
    {
        m_location = address;
        m_label->setText(address);
        if (OnLocationChanged)
            OnLocationChanged(address);
    }
    QString Location() const override { return m_location; }
    void Back() override {}
    void Forward() override {}
    void Reload() override {}

private:
    QLabel *m_label;
    QString m_location;
};

// Returns a reference to the pointer, so the setter assigns through it. Nothing here deletes the
// services object.
IBrowserServices *&Installed()
{
    static IBrowserServices *services = nullptr;
    return services;
}

} // namespace

void SetBrowserServices(IBrowserServices *services)
{
    Installed() = services;
}

IBrowserServices *BrowserServices()
{
    return Installed();
}

void SetPageViewFactory(TPageViewFactory factory)
{
    PageViewFactory() = std::move(factory);
}

std::unique_ptr<IPageView> CreatePageView(QWidget *parent)
{
    // An empty factory is skipped, and one that returns null falls through to the label.
    if (PageViewFactory())
        if (std::unique_ptr<IPageView> view = PageViewFactory()(parent))
            return view;
    return std::make_unique<TAddressView>(parent);
}
