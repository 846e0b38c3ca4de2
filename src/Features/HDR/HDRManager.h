/*
 * Holds four properties that are read-only from outside and change through handlePropertyChange()
 * and reset(). The private setters pair each field with its signal, so a field written directly
 * would leave bindings stale.
 */
#pragma once

#include <optional>

#include <QObject>
#include <QString>

// Colour facts of the current video as mpv reports them.
class HDRManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isHDRContent READ isHDRContent NOTIFY isHDRContentChanged)
    Q_PROPERTY(QString transferFunction READ transferFunction NOTIFY transferFunctionChanged)
    Q_PROPERTY(QString primaries READ primaries NOTIFY primariesChanged)
    Q_PROPERTY(double maxEDR READ maxEDR NOTIFY maxEDRChanged)

public:
    explicit HDRManager(QObject* parent = nullptr);

    bool isHDRContent() const { return m_isHDRContent; }
    QString transferFunction() const { return m_transferFunction; }
    QString primaries() const { return m_primaries; }
    double maxEDR() const { return m_maxEDR; }

    void handlePropertyChange(const QString& name, const std::optional<QString>& value);
    // Restores the initial values below, one setter after another; a direct listener may see the
    // flag off while the old transfer function is still there.
    void reset();

Q_SIGNALS:
    void isHDRContentChanged();
    void transferFunctionChanged();
    void primariesChanged();
    void maxEDRChanged();

private:
    void setIsHDRContent(bool v);
    void setTransferFunction(const QString& v);
    void setPrimaries(const QString& v);
    void setMaxEDR(double v);

    bool m_isHDRContent = false;
    QString m_transferFunction = QStringLiteral("bt.1886");
    QString m_primaries = QStringLiteral("bt.709");
    // Stays at 1.0 until HDR content is reported and the main screen gives a headroom.
    double m_maxEDR = 1.0;
};
