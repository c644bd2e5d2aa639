/*
 * Wraps a connection handle lent by the host in a database object that queries find by name, and
 * detaches it before that object dies.
 */
#include "module/framework/U_Global_Library.h"

#include "platform/data/DBTables.h"

TGlobal_Library* Global_Library = nullptr;

TGlobal_Library::TGlobal_Library(TComponent* AOwner) : TComponent(AOwner), dbx_(std::make_unique<TDatabase>()) {
  SetName(QStringLiteral("Global_Library"));
  dbx_->SetDatabaseName(kConexaoPontoVenda);
  DBXConnection = dbx_.get();
}

TGlobal_Library::~TGlobal_Library() {
  dbx_->SetHandle(nullptr);  // the host's connection stays the host's
  if (Global_Library == this) Global_Library = nullptr;
}

void TGlobal_Library::AdotaConexao(void* handle) {
  // Adopting the handle already held changes nothing, so its connection is not detached.
  if (handle == dbx_->Handle()) return;
  dbx_->SetHandle(nullptr);
  dbx_->SetHandle(handle);
}
