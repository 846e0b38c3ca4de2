#pragma once

#include <cstdint>

#include <QAbstractListModel>
#include <QPointer>
#include <QString>

#include "Core/Engine/PlaybackEngine.h"

// The rows of the key-binding tab: one per binding of the engine's key-binding
// manager, in its order, with the action's label and the key's caption. It
// keeps no copy of the bindings: it reads the manager's list and changes it
// only through the manager, which stores each change at once. It also holds
// which row's action is being recorded ("" while none is).
class KeyBindingListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(PlaybackEngine* engine READ engine WRITE setEngine NOTIFY engineChanged)
    Q_PROPERTY(QString recordingAction READ recordingAction WRITE setRecordingAction NOTIFY recordingActionChanged)

public:
    enum Role { ActionRole = Qt::UserRole + 1, DisplayNameRole, KeyTextRole };

    explicit KeyBindingListModel(QObject* parent = nullptr);

    PlaybackEngine* engine() const { return m_engine; }
    void setEngine(PlaybackEngine* engine);
    QString recordingAction() const { return m_recordingAction; }
    void setRecordingAction(const QString& action);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The key recorded for the action being recorded: the action's first
    // binding takes it, and recording ends. Nothing happens while no action
    // is being recorded.
    Q_INVOKABLE void recordKey(int keyCode, double modifiers);
    // The built-in table, stored; the action being recorded stays.
    Q_INVOKABLE void resetToDefaults();

Q_SIGNALS:
    void engineChanged();
    void recordingActionChanged();

private:
    KeyBindingManager* manager() const { return m_engine ? m_engine->keyBindings() : nullptr; }
    void reload();

    QPointer<PlaybackEngine> m_engine;
    QString m_recordingAction;
    int m_shownRows = 0;
};
