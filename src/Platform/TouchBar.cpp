/*
 * Makes a bar's items on demand and keeps them: items() walks the identifiers in order and asks
 * the delegate for those not yet in m_made, while item() only looks there and makes nothing.
 */
#include "Platform/TouchBar.h"

void TouchBarButton::press() const
{
    if (m_action)
        m_action();
}

void TouchBarSlider::moveTo(double value)
{
    m_value = value;
    if (m_action)
        m_action(*this);
}

std::vector<TouchBarItem> TouchBar::items()
{
    std::vector<TouchBarItem> shown;
    for (const QString& identifier : std::as_const(m_defaultItemIdentifiers)) {
        auto made = m_made.find(identifier);
        if (made == m_made.end()) {
            std::optional<TouchBarItem> item;
            if (m_delegate)
                item = m_delegate->makeItem(*this, identifier);
            // An empty answer is kept too, so the identifier is not asked about again, even if a
            // delegate is set later.
            made = m_made.emplace(identifier, std::move(item)).first;
        }
        if (made->second)
            shown.push_back(*made->second);
    }
    return shown;
}

std::optional<TouchBarItem> TouchBar::item(const QString& identifier) const
{
    const auto made = m_made.find(identifier);
    return made == m_made.end() ? std::nullopt : made->second;
}
