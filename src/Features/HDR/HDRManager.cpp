/*
 * Turns mpv's reports of gamma and primaries into properties with change signals. The HDR flag
 * follows from the transfer function alone, and while it is set each report also refreshes the
 * headroom from the main screen.
 */
#include "Features/HDR/HDRManager.h"

#include "Core/Engine/MPVNames.h"
#include "Core/Model/Assign.h"
#include "Platform/ScreenHeadroom.h"

HDRManager::HDRManager(QObject* parent) : QObject(parent) {}

void HDRManager::handlePropertyChange(const QString& name, const std::optional<QString>& value)
{
    if (name == QLatin1String(mpvnames::kVideoParamsGamma)) {
        // A missing value counts as bt.1886, which is neither pq nor hlg, so the HDR flag drops
        // with it.
        const QString transfer = value.value_or(QStringLiteral("bt.1886"));
        setTransferFunction(transfer);
        setIsHDRContent(transfer == QLatin1String("pq") || transfer == QLatin1String("hlg"));
    } else if (name == QLatin1String(mpvnames::kVideoParamsPrimaries)) {
        setPrimaries(value.value_or(QStringLiteral("bt.709")));
    }
    // Comes after the branches, so the report that turns the flag on already reads the headroom.
    // When the flag goes off, the last headroom stays until reset().
    if (m_isHDRContent) {
        if (const auto headroom = mainScreenHeadroom())
            setMaxEDR(*headroom);
    }
}

void HDRManager::reset()
{
    setIsHDRContent(false);
    setTransferFunction(QStringLiteral("bt.1886"));
    setPrimaries(QStringLiteral("bt.709"));
    setMaxEDR(1.0);
}

void HDRManager::setIsHDRContent(bool v)
{
    if (assignIfChanged(m_isHDRContent, v))
        Q_EMIT isHDRContentChanged();
}

void HDRManager::setTransferFunction(const QString& v)
{
    if (assignIfChanged(m_transferFunction, v))
        Q_EMIT transferFunctionChanged();
}

void HDRManager::setPrimaries(const QString& v)
{
    if (assignIfChanged(m_primaries, v))
        Q_EMIT primariesChanged();
}

void HDRManager::setMaxEDR(double v)
{
    if (assignIfChanged(m_maxEDR, v))
        Q_EMIT maxEDRChanged();
}
