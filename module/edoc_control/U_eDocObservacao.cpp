/*
 * Shows the text of one record in a memo and, on save, writes it over the notes of the selected
 * documents. The prc_set_ methods come first: they hand over the situation, the kind, the
 * database, the data source and the manager's screen, kept as plain pointers that the form does
 * not free. FormShow then decides from situation and kind whether the memo can be edited.
 * B_GravaClick goes through gravaObservacoes, which picks one of three small methods by kind; each
 * gives its statement and key column to gravar, where the question, the loop and the transaction
 * are.
 */
#include "module/edoc_control/U_eDocObservacao.h"

#include "module/edoc_control/U_ControleTipoDocumento.h"
#include "module/framework/U_Controles.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"

using abas::Cria;

TF_eDocObservacao::TF_eDocObservacao(TComponent* AOwner) : TF_DetailGrid5(AOwner) {
  SetName(QStringLiteral("F_eDocObservacao"));
  SetCaption(QStringLiteral("Observações"));
  SetBounds(0, 0, 560, 330);
  SetPosition(poScreenCenter);
  // The text belongs to documents the manager lists: nothing new is made here.
  B_Novo->SetVisible(false);
  Novo1->SetVisible(false);
  ToolBar1->Arrange();
  auto* painel = Cria<TPanel>(this, this, "PanelDados", 0, 37, 560, 290);
  painel->SetAlign(alClient);
  auto* grupo = Cria<TGroupBox>(this, painel, "GroupBox1", 6, 4, 546, 250);
  grupo->SetCaption(QStringLiteral("Observações"));
  DBMemo1 = Cria<TDBMemo>(this, grupo, "DBMemo1", 8, 18, 530, 224);
  DBMemo1->SetDataField(QStringLiteral("OBSERVACOES"));
  FirstTabField = DBMemo1;
  DoCreate();
}

TF_eDocObservacao::~TF_eDocObservacao() = default;

void TF_eDocObservacao::prc_set_situacaoDocumento(const QString& p_situacao) { _situacao = p_situacao; }
void TF_eDocObservacao::prc_set_tipoObservacao(const QString& p_tipoObservacao) { _tipoObservacao = p_tipoObservacao; }
void TF_eDocObservacao::prc_set_database(TDatabase* p_database) { _database = p_database; }
void TF_eDocObservacao::prc_set_dsObservacoes(TDataSource* p_dataSource) {
  _dataSource = p_dataSource;
  DBMemo1->SetDataSource(p_dataSource);
}
void TF_eDocObservacao::prc_set_telaEdoc(IImplementsEdoc* p_telaEdoc) { _telaEdoc = p_telaEdoc; }

// Situation and kind are read at each showing, so both must be set before it. The caret then goes
// behind the last character, ready to add to the text.
void TF_eDocObservacao::FormShow(TObject* Sender) {
  TF_DetailGrid5::FormShow(Sender);
  // The MDF-e kind has no writer: its text is shown, not edited.
  DBMemo1->SetReadOnly(_situacao == QLatin1String("C") || _tipoObservacao == QLatin1String("mdf"));
  DBMemo1->SetSelStart(DBMemo1->Text().size());
}

void TF_eDocObservacao::B_GravaClick(TObject*) {
  gravaObservacoes();
  Close();
}

// The kind chooses both the statement and the selection: "ne" and "ns" share the NF-e selection
// but update different tables, "ct" takes the CT-e one. Without a manager screen, or with another
// kind such as "mdf", nothing is written.
void TF_eDocObservacao::gravaObservacoes() {
  if (!_telaEdoc) return;
  if (_tipoObservacao == QLatin1String("ne")) gravarObservacaoEntrada(*_telaEdoc->selecionarNFe());
  else if (_tipoObservacao == QLatin1String("ns")) gravarObservacaoSaida(*_telaEdoc->selecionarNFe());
  else if (_tipoObservacao == QLatin1String("ct")) gravarObservacaoCTe(*_telaEdoc->selecionarCTe());
}

void TF_eDocObservacao::gravarObservacaoEntrada(TQuery& Q_Notas) {
  gravar(Q_Notas, QStringLiteral("NFe"),
         QStringLiteral("BEGIN\n  UPDATE TAVRO_MAT.NOTA_ENTRADA SET OBSERVACOES_ADICIONAIS = :observacoes\n"
                        "   WHERE ID_NOTA_FISCAL = :id_nota_fiscal;\nEND;"),
         "ID_NOTA_FISCAL");
}

void TF_eDocObservacao::gravarObservacaoSaida(TQuery& Q_Notas) {
  gravar(Q_Notas, QStringLiteral("NFe"),
         QStringLiteral("BEGIN\n  UPDATE TAVRO_MAT.NOTA_SAIDA SET OBSERVACOES_CORPO = :observacoes\n"
                        "   WHERE ID_NOTA_FISCAL = :id_nota_fiscal;\nEND;"),
         "ID_NOTA_FISCAL");
}

void TF_eDocObservacao::gravarObservacaoCTe(TQuery& Q_Notas) {
  gravar(Q_Notas, QStringLiteral("CTe"),
         QStringLiteral("BEGIN\n  UPDATE TAVRO_FIS.CTE SET OBSERVACOES_GERAIS = :observacoes\n   WHERE ID_CTE = :id_cte;\nEND;"),
         "ID_CTE");
}

void TF_eDocObservacao::gravar(TQuery& Q_Notas, const QString& documento, const QString& sql, const char* chave) {
  int selecionadas = 0;
  // Counting walks the selection to its end, so the update loop has to start again with First. One
  // document, or none, goes on without a question; with two or more only Yes continues, and No is
  // the default button.
  for (Q_Notas.First(); !Q_Notas.Eof(); Q_Notas.Next()) ++selecionadas;
  if (selecionadas > 1 &&
      Application->MessageBox(QStringLiteral("Atenção! Existe mais de uma %1 selecionada. Esta observação será aplicada em "
                                             "todas %1´s selecionadas.\rCofirma a operação?")
                                  .arg(documento),
                              QStringLiteral("Atenção"), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
    return;
  TDatabase* db = _database ? _database : TDatabase::Find(QStringLiteral("Data_Base"));
  const QString texto = DBMemo1->Lines()->ToQStringList().join(QStringLiteral("\r\n"));
  try {
    // A transaction already open is joined rather than started twice, and the Commit below then
    // ends it together with the earlier work.
    if (!db->InTransaction()) db->StartTransaction();
    // The statements name the parameter like the key column in lower case: "ID_NOTA_FISCAL" fills
    // :id_nota_fiscal.
    const QString parametro = QString::fromLatin1(chave).toLower();
    for (Q_Notas.First(); !Q_Notas.Eof(); Q_Notas.Next()) {
      TQuery q;
      q.SetDatabaseName(db->DatabaseName());
      q.SQL().SetText(sql);
      q.ParamByName(QStringLiteral("observacoes")).SetAsString(texto);
      q.ParamByName(parametro).SetValue(Q_Notas.FieldByName(QString::fromLatin1(chave))->Value());
      q.ExecSQL();
    }
    db->Commit();
  } catch (const EAbort&) {
    // This handler stands ahead of the general one so that an abort undoes the updates and goes on
    // to the caller with no message.
    if (db->InTransaction()) db->Rollback();
    throw;
  } catch (const Exception& e) {
    // A failure at the third document also undoes the first two; the error ends here, in a
    // message.
    if (db->InTransaction()) db->Rollback();
    MessageDlg(QStringLiteral("Problemas ao gravar Observações!\r") + e.Message(), mtError, mbOK);
  } catch (const std::exception& e) {
    if (db->InTransaction()) db->Rollback();
    MessageDlg(QStringLiteral("Problemas ao gravar Observações!\r") + QString::fromUtf8(e.what()), mtError, mbOK);
  }
}
