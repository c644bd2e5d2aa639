// Small rules of the bank pages: defaults a field takes when the user leaves its neighbour, the
// focus order of the old Bradesco DOC page, and the copy of the slip grid's current field.
#include "module/payment_modalities/U_Titulo_Pagar_Detalhe_Modalidade_p.h"

using namespace modalidade;

namespace {

bool EmEdicao(const TDataSet* d) { return d && (d->State() == dsEdit || d->State() == dsInsert); }

// Oracle keeps no empty texts: an empty column is a null one.
bool Nulo(const TField* f) { return f->IsNull() || f->AsString().isEmpty(); }

void Foca(TWinControl* c) {
  if (c->CanFocus()) c->SetFocus();
}

}  // namespace

void TF_Titulo_Pagar_Detalhe_Modalidade::LigaRegrasCampos() {
  for (const char* n : {"DBEdit32", "DBEdit4", "EdtSicrediFavorecido", "edtSofisaFavorecido", "edtBanrisulFavorecido",
                        "edtSafraFavorecido"})
    Ctl<TDBEdit>(n)->OnExit = [this](TObject*) { DBEdit32Exit(); };
  Ctl<TDBEdit>("DBEdit5")->OnExit = [this](TObject*) { DBEdit5Exit(); };
  Ctl<TDBRadioGroup>("AdrockDBRadioGroup6")->OnExit = [this](TObject*) { DBEdit5Exit(); };
  auto* tipo = Ctl<TDBRadioGroup>("AdrockRadioGroup2");
  tipo->OnClick = [this](TObject*) { AdrockRadioGroup2Click(); };
  tipo->OnExit = [this](TObject*) { AdrockRadioGroup2Exit(); };
  Ctl<TDBRadioGroup>("AdrockRadioGroup3")->OnExit = [this](TObject*) { AdrockRadioGroup3Exit(); };
  Ctl<TDBEdit>("AdrockDBDateTimeEdit4")->OnExit = [this](TObject*) { AdrockDBDateTimeEdit4Exit(); };
  Ctl<TDBRadioGroup>("cxDBRadioGroup10")->OnExit = [this](TObject*) { cxDBRadioGroup10Exit(); };
  // The value edits of the Sicredi and SICOOB slip grids.
  for (const char* n : {"DBEdit210", "DBEdit184"}) {
    auto* e = Ctl<TDBEdit>(n);
    e->SetDataSource(DS_Grid.get());
    e->SetDataField(QStringLiteral("VALOR_CAMPO"));
    e->OnExit = [this](TObject*) { SetaValorCampoBoleto(false); };
  }
  // Safra's document types before "Outros" carry no code to store.
  for (const char* g : {"rgSafraTipoDocumento", "rgSafraTipoDocumentoTT"})
    for (int i = 0; i < 5; ++i) HabOpcao(g, i, false);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::DBEdit32Exit() {
  if (EmEdicao(MainTable) && !Vazio(Campo("RAZAO_SOCIAL_FAVORECIDO"))) Escreve("TIPO_PESSOA_FAVORECIDO", QStringLiteral("F"));
}

void TF_Titulo_Pagar_Detalhe_Modalidade::DBEdit5Exit() {
  if (EmEdicao(MainTable) && Nulo(Campo("FINALIDADE_DOC"))) Escreve("FINALIDADE_DOC", QStringLiteral("20"));
}

void TF_Titulo_Pagar_Detalhe_Modalidade::AdrockRadioGroup2Click() {
  // A transfer to an account of the same holder takes the title's purpose instead of the row's.
  const bool mesma = Ctl<TDBRadioGroup>("AdrockRadioGroup2")->ItemIndex() == 1;
  Vis("AdrockRadioGroup4", mesma);
  Vis("AdrockRadioGroup3", !mesma);
}

void TF_Titulo_Pagar_Detalhe_Modalidade::AdrockRadioGroup2Exit() {
  if (!EmEdicao(MainTable) || !Nulo(Campo("FINALIDADE_DOC"))) return;
  Escreve("FINALIDADE_DOC", QStringLiteral("1"));
  auto* primeira = Ctl<TDBRadioGroup>("AdrockRadioGroup3");
  Foca(primeira->Visible() ? primeira : Ctl<TDBRadioGroup>("AdrockRadioGroup4"));
}

void TF_Titulo_Pagar_Detalhe_Modalidade::AdrockRadioGroup3Exit() {
  if (!EmEdicao(MainTable)) return;
  TField* conta = Campo("TIPO_CONTA");
  // The short account codes of the other pages are not this page's: they mean a current account.
  if (Nulo(conta) || conta->AsString() == QLatin1String("1") || conta->AsString() == QLatin1String("2")) {
    Escreve("TIPO_CONTA", QStringLiteral("01"));
    Foca(Ctl<TDBRadioGroup>("AdrockDBRadioGroup1"));
  }
}

void TF_Titulo_Pagar_Detalhe_Modalidade::AdrockDBDateTimeEdit4Exit() {
  if (EmEdicao(MainTable)) {
    const QString tipo = Campo("CAMPO_LIVRE")->AsString();
    if (tipo != QLatin1String("C") && tipo != QLatin1String("D")) Escreve("CAMPO_LIVRE", QStringLiteral("C"));
  }
  Foca(Ctl<TDBRadioGroup>("AdrockRadioGroup2"));
}

void TF_Titulo_Pagar_Detalhe_Modalidade::cxDBRadioGroup10Exit() {
  auto* documento = Ctl<TDBRadioGroup>("cxDBRadioGroup18");
  if (!documento->Visible() || !EmEdicao(MainTable) || !Nulo(Campo("TIPO_DOCUMENTO"))) return;
  Escreve("TIPO_DOCUMENTO", QStringLiteral("01"));
  Foca(documento);
}
