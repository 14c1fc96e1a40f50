#include "app/phonebook/bound_form.h"

#include "app/storage/recordset.h"

#include <QComboBox>
#include <QLineEdit>

namespace orv {

BoundForm::BoundForm(QObject *parent) : QObject(parent) {}

void BoundForm::bind(QLineEdit *box, const QString &field, std::function<QString(const QString &)> toStored,
                     std::function<QString(const QString &)> toShown)
{
    m_bindings.append({box, nullptr, field, std::move(toStored), std::move(toShown)});
    connect(box, &QLineEdit::textEdited, this, &BoundForm::edited);
}

void BoundForm::bind(QComboBox *box, const QString &field)
{
    m_bindings.append({nullptr, box, field, {}, {}});
    connect(box, &QComboBox::activated, this, [this, box] {
        if (m_showing)
            return;
        if (!m_changedCombos.contains(box))
            m_changedCombos.append(box);
        edited();
    });
}

void BoundForm::setRecordSet(RecordSet *records)
{
    m_records = records;
    m_adding = false;
    m_edited = false;
    m_changedCombos.clear();
}

bool BoundForm::hasCurrent() const
{
    return m_records && m_records->position() >= 0 && !m_records->atEnd();
}

void BoundForm::show()
{
    m_showing = true;
    const bool onRow = !m_adding && hasCurrent();
    for (const Binding &binding : m_bindings) {
        const QVariant value = onRow ? m_records->value(binding.field) : QVariant();
        if (binding.box) {
            binding.box->setText(binding.toShown ? binding.toShown(value.toString()) : value.toString());
            binding.box->setModified(false);
        } else {
            binding.combo->setCurrentIndex(value.isNull() ? -1 : binding.combo->findData(value.toInt()));
        }
    }
    m_changedCombos.clear();
    m_showing = false;
}

bool BoundForm::addNew()
{
    storeOrDiscard();
    if (!m_records || !m_records->addNew())
        return false;
    m_adding = true;
    m_edited = false;
    show();
    return true;
}

bool BoundForm::store()
{
    if (!m_records)
        return true;
    if (!m_edited) {
        // An untouched new row is not written, as a bound form drops it.
        if (m_adding)
            m_records->cancel();
        m_adding = false;
        return true;
    }
    if (!m_adding && (!hasCurrent() || !m_records->edit()))
        return false;
    for (const Binding &binding : m_bindings) {
        if (binding.box && binding.box->isModified())
            m_records->setValue(binding.field,
                                binding.toStored ? binding.toStored(binding.box->text()) : binding.box->text());
        else if (binding.combo && m_changedCombos.contains(binding.combo))
            m_records->setValue(binding.field, binding.combo->currentData());
    }
    if (!m_records->save())
        return false;
    m_adding = false;
    m_edited = false;
    m_changedCombos.clear();
    return true;
}

void BoundForm::discard()
{
    if (m_records)
        m_records->cancel();
    m_adding = false;
    m_edited = false;
    m_changedCombos.clear();
}

void BoundForm::storeOrDiscard()
{
    if (!store())
        discard();
}

void BoundForm::edited()
{
    if (!m_showing)
        m_edited = true;
}

} // namespace orv
