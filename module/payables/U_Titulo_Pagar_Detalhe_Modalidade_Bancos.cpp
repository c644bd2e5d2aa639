// The supplier's bank on the credit pages of the modality form: its exits fill the bank's name
// into the row, F3 and the search buttons choose a bank; the paying bank's search.
#include "module/bank_slips/cadastro/U_Banco.h"
#include "module/framework/U_PesquisaGlobal.h"
#include "module/framework/U_TAVRO.h"
#include "module/payables/U_Titulo_Pagar_Detalhe_Modalidade_p.h"
#include "platform/ui/Dialogs.h"

using namespace modalidade;

namespace {

// What leaving a supplier-bank edit does with BANCO_CREDITO. The Branda kinds write whatever the
// lookup gives, the Muda kinds swallow a failed lookup, and the Estrita kinds refuse to go on when
// no name is found.
enum class TSaida { Nenhuma, Branda, BrandaBB, BrandaAviso, Muda, MudaNaoZero, Estrita, EstritaSicredi };

// Each row ties an edit to its search button and its exit kind. LigaBancos finds both controls by
// these names through Ctl, so renaming a control without its row ends in an exception there.
const struct {
  const char* edit;
  const char* pesquisa;
  TSaida saida;
} kCreditos[] = {
    {"dbeCodBancoForn", "psqBancoBB1", TSaida::BrandaBB},
    {"dbeCodBancoFornSantander", "psqBancoSantander1", TSaida::Branda},
    {"dbeCodBancoFornReal", "psqBancoReal1", TSaida::Branda},
    {"dbeCodBancoFornUnb", "psqBancoUnb1", TSaida::Branda},
    {"dbeCodBancoFornCtb", "psqBancoCtb1", TSaida::Branda},
    {"dbeCodBancoFornItau", "psqBancoItau1", TSaida::Branda},
    {"dbeCodBancoFornBradesco", "psqBancoBradesco", TSaida::BrandaAviso},
    {"dbeCodBancoFornCC", "SpeedButton29", TSaida::Muda},
    {"dbeCodBancoFornDOC", "SpeedButton2", TSaida::Nenhuma},
    {"dbeCodBancoFornHSBC", "SpeedButton8", TSaida::MudaNaoZero},
    {"DBEdit156", "btnBancoFornecedorSicoob", TSaida::Estrita},
    {"edtSofisaBancoFornecedor", "btnSofisaBancoFornecedor", TSaida::Estrita},
    {"edtBanrisulBancoFornecedor", "btnBanrisulBancoFornecedor", TSaida::Estrita},
    {"edtSafraBancoFornecedor", "btnSafraBancoFornecedor", TSaida::Estrita},
    {"Edt_CredioBancoFornecedorSicredi", "btnBancoFornecedorSicredi", TSaida::EstritaSicredi},
};

// Callers pass the result through VarToStr and take an empty text as "no such bank".
Variant NomeBanco(const Variant& codigo) {
  return BuscaValorCampo(QStringLiteral("TAVRO_FIN.BANCO"), QStringLiteral("NOME"), QStringLiteral("CODIGO_BANCO"),
                         QString(), codigo);
}

// Works on the shared search form, so each call sets the query and its options again. Both callers
// select the name first and the code second and store the result as a bank code, so that column
// order belongs with ResultField 2.
Variant PesquisaBanco(const QString& sql) {
  F_PesquisaGlobal->Query->SQL().SetText(sql);
  F_PesquisaGlobal->ResultField = 2;
  F_PesquisaGlobal->WordSearch = true;
  return F_PesquisaGlobal->Open();
}

// The supplier-bank edits of the slip pages with the label that shows the bank's name.
const struct {
  const char* edit;
  // Null where the page has no label; BancoTituloSai then skips the name lookup altogether.
  const char* rotulo;
} kTitulos[] = {{"dbeCodBancoFornHSBC2", nullptr},
                {"DBEditBancoTerceiro", nullptr},
                {"edtBanrisulBancoFornecedorTT", "LblBancoFornBanrisul"},
                {"edtSafraBancoFornecedorTT", "LblBancoFornSafra"},
                {"edtSofisaBancoFornecedorTT", "LblBancoFornSofisa"},
                {"DBEdtCodBancoFornSicoob", "LblBancoFornSicoob"},
                {"DBEdt_CodBancoFornSicredi", "LblBancoFornSicredi"}};

}  // namespace

// Gives 0 both when the bank has no default type and when the id is null; if several rows match,
// the first one read counts.
double TF_Titulo_Pagar_Detalhe_Modalidade::TipoCodigoBarrasPadrao(const Variant& banco) {
  TQuery q;
  q.SetDatabaseName(QStringLiteral("Data_Base"));
  q.SQL().SetText(QStringLiteral("SELECT /*PRG #6018 */ T.ID_TIPO_CODBAR FROM TAVRO_FIN.TIPO_CODBAR T\n"
                                 " WHERE T.CODIGO_BANCO = :codigo_banco AND T.CODIGO_BARRA_PADRAO = 1"));
  q.ParamByName(QStringLiteral("codigo_banco")).SetValue(banco);
  q.Open();
  return q.Eof() || q.Fields()[0]->IsNull() ? 0 : q.Fields()[0]->AsFloat();
}

// Shows the bank's name first, then settles the bar code type, then rebuilds the slip's field
// grid, which needs the type already in the row.
void TF_Titulo_Pagar_Detalhe_Modalidade::BancoTituloSai(TDBEdit* edit, const char* rotulo) {
  if (!MainTable || !MainTable->Active()) return;
  TField* codigo = Campo("CODIGO_BANCO_FORNECEDOR");
  if (rotulo) {
    QString nome;
    try {
      // A failed lookup leaves the text empty, so the label is blanked rather than left with the
      // previous bank's name.
      nome = VarToStr(NomeBanco(codigo->Value()));
    } catch (const Exception&) {
      // only the name is shown
    }
    Legenda(rotulo, nome);
  }
  // The default type is fetched once per bank, and always while the row has none.
  if ((!edit->Text().isEmpty() && Numero("CODIGO_BANCO_FORNECEDOR") != NovoCodBanco) || Vazio(Campo("ID_TIPO_CODBAR"))) {
    // With NovoCodBanco at 0, typing bank 100 fetches its type and remembers 100; leaving the edit
    // again with 100 fetches nothing unless ID_TIPO_CODBAR is empty.
    const double tipo = TipoCodigoBarrasPadrao(codigo->Value());
    NovoCodBanco = Numero("CODIGO_BANCO_FORNECEDOR");
    // Zero stands for "no default", and the type already in the row is kept.
    if (tipo > 0) Campo("ID_TIPO_CODBAR")->SetAsFloat(tipo);
  }
  MontaGridCamposBoleto();
}

// The kind arrives as an int because TSaida is local to this unit. The code is read from the row
// and not from the edit, so the search button can call this right after writing the field.
void TF_Titulo_Pagar_Detalhe_Modalidade::BancoCreditoSai(TDBEdit* edit, int saida) {
  if (!MainTable || !MainTable->Active()) return;
  TField* codigo = Campo("CODIGO_BANCO_FORNECEDOR");
  TField* nome = Campo("BANCO_CREDITO");
  switch (TSaida(saida)) {
    case TSaida::Nenhuma:
      return;
    case TSaida::Branda:
    case TSaida::BrandaBB:
    case TSaida::BrandaAviso: {
      const bool informado = !codigo->AsString().isEmpty();
      nome->SetAsString(informado ? VarToStr(NomeBanco(codigo->Value())) : QString());
      // Bank 1 on the BrandaBB page carries no clearing code, so one left from another bank is
      // removed.
      if (TSaida(saida) == TSaida::BrandaBB && codigo->AsFloat() == 1) Campo("CODIGO_COMPENSACAO")->Clear();
      // Only a code that was given and not found warns; an empty code just empties the name.
      if (TSaida(saida) == TSaida::BrandaAviso && informado && nome->AsString().isEmpty()) {
        MessageDlg(QStringLiteral("Banco não encontrado. Verifique!"), mtError, mbOK);
        if (edit->CanFocus()) edit->SetFocus();
      }
      return;
    }
    case TSaida::Muda:
    case TSaida::MudaNaoZero:
      // A null or zero code leaves the name in the row untouched.
      if (TSaida(saida) == TSaida::MudaNaoZero && (codigo->IsNull() || codigo->AsFloat() == 0)) return;
      try {
        nome->SetAsString(VarToStr(NomeBanco(codigo->Value())));
      } catch (const Exception&) {
        // only the name is shown
      }
      return;
    case TSaida::Estrita:
    case TSaida::EstritaSicredi: {
      if (edit->Text().trimmed().isEmpty()) return;
      const QString achado = VarToStr(NomeBanco(codigo->Value()));
      if (achado.isEmpty()) {
        MessageDlg(TSaida(saida) == TSaida::Estrita
                       ? QStringLiteral("Banco do Fornecedor não Localizado! Por favor, verifique!")
                       : QStringLiteral("Banco do fornecedor não localizado! Por favor, verifique."),
                   mtError, mbOK);
        // The name is cleared before Abort, since the silent exception it raises skips everything
        // after it.
        nome->Clear();
        Abort();
      }
      nome->SetAsString(achado);
      return;
    }
  }
}

// Needs the page controls to exist already: the buttons are used directly and Ctl throws for a
// name it cannot find.
void TF_Titulo_Pagar_Detalhe_Modalidade::LigaBancos() {
  const QString tag = QStringLiteral("SELECT /*PRG #6018 */ Nome \"Nome\", Codigo_Banco \"Código\"\n");
  SpeedButton6->OnClick = [this, tag](TObject*) {
    if (DBEdit2->CanFocus()) DBEdit2->SetFocus();
    const Variant v = PesquisaBanco(tag + QStringLiteral("  FROM Tavro_Fin.Banco\n WHERE REMESSA_PAGAMENTO_ELETRONICO is not "
                                                         "null and Nome like :wordsearch "));
    // A null result means nothing was chosen, and the row stays as it was.
    if (v.IsNull()) return;
    Campo("CODIGO_BANCO_MODALIDADE")->SetAsFloat(v.AsFloat());
    // Writing the field from code does not leave the edit, so its exit routine is called here.
    DBEdit2Exit();
  };
  DBEdit2->OnKeyDown = [this](TObject*, Word& key, TShiftState) {
    if (key == VK_F3) SpeedButton6->Click();
  };
  // The registry is shown and released; no bank name is read again afterwards.
  SpeedButton7->OnClick = [](TObject*) { AbreCadastroBancos(); };
  for (const auto& t : kTitulos) {
    // The lambdas outlive the loop, so the edit and the label name are captured by value.
    TDBEdit* edit = Ctl<TDBEdit>(t.edit);
    const char* rotulo = t.rotulo;
    edit->OnExit = [this, edit, rotulo](TObject*) { BancoTituloSai(edit, rotulo); };
  }
  for (const auto& c : kCreditos) {
    TDBEdit* edit = Ctl<TDBEdit>(c.edit);
    TSpeedButton* botao = Ctl<TSpeedButton>(c.pesquisa);
    const int saida = int(c.saida);
    // The Nenhuma row gets no exit handler, and BancoCreditoSai returns at once for it after a
    // search: there only the code is stored.
    if (c.saida != TSaida::Nenhuma) edit->OnExit = [this, edit, saida](TObject*) { BancoCreditoSai(edit, saida); };
    // For this one button F3 respects its enabled state; on the other rows F3 clicks the button
    // without asking.
    const bool soHabilitado = qstrcmp(c.pesquisa, "psqBancoReal1") == 0;
    edit->OnKeyDown = [botao, soHabilitado](TObject*, Word& key, TShiftState) {
      if (key == VK_F3 && (!soHabilitado || botao->Enabled())) botao->Click();
    };
    botao->OnClick = [this, edit, saida](TObject*) {
      if (edit->CanFocus()) edit->SetFocus();
      const Variant v = PesquisaBanco(QStringLiteral("SELECT /*PRG #6018 */ NOME \"Nome\", CODIGO_BANCO \"Código\" \n"
                                                     "FROM TAVRO_FIN.BANCO WHERE \nNome Like :WordSearch"));
      if (v.IsNull()) return;
      Campo("CODIGO_BANCO_FORNECEDOR")->SetAsFloat(v.AsFloat());
      BancoCreditoSai(edit, saida);
    };
  }
}
