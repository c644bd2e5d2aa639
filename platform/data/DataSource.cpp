/*
 * Passes dataset events on to the links of a data source and keeps the pointers between dataset,
 * source and link matched on both sides. The lists hold plain pointers, so the setters and
 * destructors here take an object out of its old owner's list before it moves or dies. State, data
 * and update notices reach the source's own event handler first, then the links.
 */
#include <algorithm>

#include "platform/data/DB.h"

namespace {

template <class T>
bool contains(const std::vector<T*>& v, const T* p) {
  return std::find(v.begin(), v.end(), p) != v.end();
}

template <class T>
void erase(std::vector<T*>& v, const T* p) {
  v.erase(std::remove(v.begin(), v.end(), p), v.end());
}

}  // namespace

TDataSource::~TDataSource() {
  if (dataSet_) erase(dataSet_->sources_, this);
  for (TDataLink* l : links_) l->source_ = nullptr;
}

void TDataSource::SetDataSet(TDataSet* ds) {
  if (ds == dataSet_) return;
  if (dataSet_) erase(dataSet_->sources_, this);
  dataSet_ = ds;
  if (ds) ds->sources_.push_back(this);
  activeChanged();
  stateChanged();
  dataChanged(nullptr);
}

TDataSetState TDataSource::State() const noexcept {
  return dataSet_ && enabled_ ? dataSet_->State() : dsInactive;
}

// Calls the links directly, because activeChanged() and stateChanged() return at once when
// enabled_ is false and a disabling would go unannounced.
void TDataSource::SetEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  // Links see the change as an opening or closing.
  const auto links = links_;
  for (TDataLink* l : links)
    if (contains(links_, l)) l->ActiveChanged();
  for (TDataLink* l : links)
    if (contains(links_, l)) l->StateChanged();
}

void TDataSource::Edit() {
  if (autoEdit_ && State() == dsBrowse) dataSet_->Edit();
}

void TDataSource::activeChanged() {
  if (!enabled_) return;
  // A link's reaction may attach, detach or destroy links, so the loop runs over a copy and calls
  // only those still listed. contains() compares addresses and never touches a link that is gone.
  const auto links = links_;
  for (TDataLink* l : links)
    if (contains(links_, l)) l->ActiveChanged();
}

void TDataSource::stateChanged() {
  if (!enabled_) return;
  if (OnStateChange) OnStateChange(this);
  const auto links = links_;
  for (TDataLink* l : links)
    if (contains(links_, l)) l->StateChanged();
}

void TDataSource::dataChanged(TField* field) {
  if (!enabled_ || !dataSet_ || !dataSet_->Active()) return;
  if (OnDataChange) OnDataChange(this, field);
  const auto links = links_;
  for (TDataLink* l : links)
    if (contains(links_, l)) l->DataChanged(field);
}

void TDataSource::updateData() {
  if (!enabled_) return;
  if (OnUpdateData) OnUpdateData(this);
  const auto links = links_;
  for (TDataLink* l : links)
    if (contains(links_, l)) l->UpdateData();
}

TDataLink::~TDataLink() {
  if (source_) erase(source_->links_, this);
}

void TDataLink::SetDataSource(TDataSource* ds) {
  if (ds == source_) return;
  if (source_) erase(source_->links_, this);
  source_ = ds;
  if (ds) ds->links_.push_back(this);
  ActiveChanged();
}

TDataSet* TDataLink::DataSet() const noexcept { return source_ ? source_->DataSet() : nullptr; }

bool TDataLink::Active() const noexcept {
  return source_ && source_->Enabled() && source_->DataSet() && source_->DataSet()->Active();
}

bool TDataLink::Editing() const noexcept {
  const TDataSetState s = source_ ? source_->State() : dsInactive;
  return s == dsEdit || s == dsInsert;
}

// The result is the state reached, not the request: with autoEdit_ off, a browsing dataset stays
// in browse and this returns false.
bool TDataLink::Edit() {
  if (source_) source_->Edit();
  return Editing();
}
