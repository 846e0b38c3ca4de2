/*
 * Presents the key bindings of the engine's manager as a flat list and passes a recorded key or a
 * reset on to that manager. The rows are read live; only their number is remembered, in
 * m_shownRows, so that reload can tell changed keys from a changed list. Both edits call the
 * manager first and reload afterwards.
 */
#include "UI/Settings/KeyBindingListModel.h"

#include <cmath>

#include "Platform/CFormat.h"

KeyBindingListModel::KeyBindingListModel(QObject* parent) : QAbstractListModel(parent) {}

void KeyBindingListModel::setEngine(PlaybackEngine* engine)
{
    if (m_engine == engine)
        return;
    beginResetModel();
    m_engine = engine;
    // Counted after m_engine is set, because rowCount reads through it.
    m_shownRows = rowCount();
    endResetModel();
    Q_EMIT engineChanged();
}

void KeyBindingListModel::setRecordingAction(const QString& action)
{
    if (m_recordingAction == action)
        return;
    m_recordingAction = action;
    Q_EMIT recordingActionChanged();
}

int KeyBindingListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a row has no children, so a valid parent gives 0.
    if (parent.isValid() || !manager())
        return 0;
    return static_cast<int>(manager()->bindings().size());
}

QVariant KeyBindingListModel::data(const QModelIndex& index, int role) const
{
    if (!manager() || !index.isValid() || index.row() >= manager()->bindings().size())
        return {};
    const KeyBinding& binding = manager()->bindings().at(index.row());
    switch (role) {
    case ActionRole:
        return binding.id();
    case DisplayNameRole:
        return binding.action().displayName();
    case KeyTextRole:
        return binding.displayString();
    default:
        return {};
    }
}

QHash<int, QByteArray> KeyBindingListModel::roleNames() const
{
    return {{ActionRole, "action"}, {DisplayNameRole, "displayName"}, {KeyTextRole, "keyText"}};
}

void KeyBindingListModel::recordKey(int keyCode, double modifiers)
{
    const auto action = PlayerAction::fromRawValue(m_recordingAction);
    if (!manager() || !action)
        return;
    // A code above 0xFFFF would wrap in the 16-bit cast (65536 would become 0). A rejected key
    // leaves recording on, so another can be pressed.
    if (keyCode < 0 || keyCode > 0xFFFF || !std::isfinite(modifiers) || modifiers < 0)
        return;
    manager()->updateBinding(*action, static_cast<std::uint16_t>(keyCode),
                             truncateToInt<std::uint64_t>(modifiers));
    reload();
    setRecordingAction(QString());
}

void KeyBindingListModel::resetToDefaults()
{
    if (!manager())
        return;
    manager()->resetToDefaults();
    reload();
}

// The rows keep their places (and the list its scroll position) when only keys
// changed; a list of another length is read anew.
void KeyBindingListModel::reload()
{
    const int rows = rowCount();
    // A reset is needed only when the length differs, for example 40 rows becoming 42. With equal,
    // nonzero lengths dataChanged covers the first to the last row; an empty list has no such
    // indexes.
    if (rows != m_shownRows) {
        beginResetModel();
        m_shownRows = rows;
        endResetModel();
    } else if (rows > 0) {
        Q_EMIT dataChanged(index(0), index(rows - 1));
    }
}
