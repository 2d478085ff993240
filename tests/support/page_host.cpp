/*
 * Hosts the root navigator in a shown window, with animations held off by `m_still`.
 */
#include "support/page_host.h"

#include <QCoreApplication>
#include <QVBoxLayout>

PageHost::PageHost(QSize size)
{
    // The layout reparents the navigator into `m_window`, so the window's destruction deletes it.
    auto *layout = new QVBoxLayout(&m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    m_navigator = new Navigator;
    m_navigator->setKey(&Navigator::rootKey());
    layout->addWidget(m_navigator);
    m_window.resize(size);
    m_window.show();
}

PageHost::~PageHost()
{
    // Unbinds the root key before the window, and the navigator with it, is destroyed.
    m_navigator->setKey(nullptr);
}

void PageHost::settle()
{
    m_navigator->finishTransitions();
    // Three passes, so that events posted while earlier ones are handled also get run.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}
