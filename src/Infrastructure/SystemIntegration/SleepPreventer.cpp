/*
 * Lets m_isActive alone decide whether an assertion is held, so each successful create is matched
 * by one release, from allowSleep or else from the destructor.
 */
#include "Infrastructure/SystemIntegration/SleepPreventer.h"

#include <QString>

#include "Platform/PowerAssertion.h"

SleepPreventer::~SleepPreventer()
{
    if (m_isActive)
        PowerAssertion::release(m_assertionID);
}

void SleepPreventer::preventSleep()
{
    if (m_isActive)
        return;
    if (PowerAssertion::create(QString::fromLatin1(kAssertionName), &m_assertionID))
        m_isActive = true;
}

void SleepPreventer::allowSleep()
{
    if (!m_isActive)
        return;
    PowerAssertion::release(m_assertionID);
    m_assertionID = 0;
    m_isActive = false;
}
