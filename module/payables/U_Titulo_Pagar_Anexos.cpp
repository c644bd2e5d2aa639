// Attachments of a payable title: the dialog, the detail's page (statements, enabling, the
// three buttons and the file link), the companions of the invoice page and the safe fetch of
// a stored file. Stored files are read over the module's own connection, so no second
// connection is opened and no login is copied anywhere.
#include "module/payables/U_Titulo_Pagar_Anexos.h"

#include "module/framework/C_BarraFerramentas.h"
#include "module/framework/U_TAVRO.h"
#include "module/framework/U_Controles.h"
#include "module/payables/U_Titulo_Pagar.h"
#include "module/payables/U_Titulo_Pagar_Detalhe_p.h"
#include "platform/files/Folders.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Lists, adds, changes, deletes and opens the files attached to a payable title, and shows two
// read-only lists for an incoming invoice: its attachments and its due dates. The detail's page
// keeps the rows in a cached query without the file bytes; the dialog only remembers the path
// picked, and the query's AfterPost handler reads that file and stores it. Opening goes the other
// way: a cell click fetches one row by key, writes a temporary copy and hands it to the
// workstation. The title's key comes from the browse's current row, so the browse has to exist,
// and the shared dialog must be created before PreparaAnexos runs.
TF_Titulo_Pagar_Detalhe_Anexos* F_Titulo_Pagar_Detalhe_Anexos = nullptr;

namespace {

using abas::Consulta;
using abas::Cria;
using abas::Foca;
using abas::Rotulo;

// Looked up at each call rather than kept, so a missing browse gives a null pointer. The query
// belongs to the browse and must not be deleted here.
TQuery* Titulo() { return F_Titulo_Pagar ? F_Titulo_Pagar->Q_TituloPagar : nullptr; }

// A missing browse or an unknown field name both give Null. Passed as a query parameter, Null
// makes the "=" comparison match no row, so the attachment list simply comes up empty.
Variant DoTitulo(const char* nome) {
  const TField* f = Titulo() ? Titulo()->FindField(QString::fromLatin1(nome)) : nullptr;
  return f ? f->Value() : Null();
}

std::unique_ptr<TDataSource> Fonte(TDataSet* d) {
  auto ds = std::make_unique<TDataSource>();
  ds->SetDataSet(d);
  return ds;
}

// Replaces whatever columns the grid had, in the order given; each entry is field name, caption
// and width. The texts are read as UTF-8 because the captions carry accents.
void Colunas(TDBGrid* g, std::initializer_list<std::tuple<const char*, const char*, int>> colunas) {
  g->Columns()->Clear();
  for (const auto& [campo, titulo, largura] : colunas) {
    TColumn* c = g->Columns()->Add();
    c->SetFieldName(QString::fromUtf8(campo));
    c->Title()->SetCaption(QString::fromUtf8(titulo));
    c->SetWidth(largura);
  }
}

int IndiceDaColuna(TDBGrid* g, const char* campo) {
  for (int i = 0; i < g->Columns()->Count(); ++i)
    if (g->Columns()->Items(i)->FieldName().compare(QLatin1String(campo), Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// Both statements return the same two columns and take the same :ID parameter, so AbreAnexo can
// run either one without knowing which table the file is in.
const QString kArquivoDoTitulo = QStringLiteral(
    "SELECT /*PRG #4044*/ NOME_ARQUIVO, ARQUIVO FROM TAVRO_FIN.TITULO_PAGAR_ANEXOS WHERE ID_TITULO_PAGAR_ANEXOS = :ID");
const QString kArquivoDaNota = QStringLiteral(
    "SELECT /*PRG #4044*/ NOME_ARQUIVO, ARQUIVO FROM TAVRO_MAT.NOTA_ENTRADA_ANEXOS WHERE ID_NOTA_ENTRADA_ANEXOS = :ID");

}  // namespace

// ---------------------------------------------------------------- the file on the workstation

QString NomeAnexoTemporario(const QString& NomeArmazenado) {
  // Only the last part of the stored name is kept, whichever separator it uses. For
  // "C:\docs\boleto.pdf" the last "/" is at -1 and the last "\" at 7, so the name starts at 8:
  // "boleto.pdf". This keeps directories in a stored name from steering where the copy is written.
  QString nome = NomeArmazenado;
  const qsizetype barra = std::max(nome.lastIndexOf(u'/'), nome.lastIndexOf(u'\\'));
  if (barra >= 0) nome = nome.mid(barra + 1);
  // The last dot decides: in "boleto.pdf" it is at 6, giving the extension ".pdf". A name without
  // a dot has an empty extension.
  const qsizetype ponto = nome.lastIndexOf(u'.');
  QString extensao = ponto >= 0 ? nome.mid(ponto) : QString();
  QString base = SubstituiTexto(nome, extensao, QString());
  base = TF_Titulo_Pagar_Detalhe::TrocaSimbolosArquivo(base);
  // The extension keeps its dot; what follows it is cleaned like the rest.
  if (!extensao.isEmpty()) extensao = u'.' + TF_Titulo_Pagar_Detalhe::TrocaSimbolosArquivo(extensao.mid(1));
  // Control characters (codes below 32, and 127) become underscores in both parts, after the
  // symbol replacement has run.
  for (QString* s : {&base, &extensao})
    for (QChar& c : *s)
      if (c.unicode() < 32 || c.unicode() == 127) c = u'_';
  // A name such as ".pdf" is all extension and leaves no base, so the copy is called "anexo.pdf".
  if (base.isEmpty()) base = QStringLiteral("anexo");
  return base + extensao;
}

QString GravaAnexoTemporario(const QString& NomeArmazenado, const QByteArray& Bytes, QString* Erro) {
  // Failure is reported as an empty path, with the text in Erro when the caller passed a pointer.
  // Success returns the full path and leaves Erro untouched.
  const auto falha = [Erro](const QString& texto) {
    if (Erro) *Erro = texto;
    return QString();
  };
  // Only the user may reach the folder; one planted by somebody else is refused.
  QString pasta;
  try {
    pasta = PrivateTempSubdirectory(QStringLiteral("MORVELIN"));
  } catch (const Exception& e) {
    return falha(e.Message());
  }
  // The last character is cut because the loop below joins folder and name with its own "/".
  pasta.chop(1);
  const QString nome = NomeAnexoTemporario(NomeArmazenado);
  const QFileInfo info(nome);
  // Splits the name so that the counter goes before the extension. For "boleto.pdf" the suffix has
  // 3 characters, so 10 - 3 - 1 = 6 are kept: "boleto", and the second copy becomes "boleto
  // (1).pdf". Without a suffix nothing is cut and the counter goes at the end.
  const QString base = info.completeBaseName().isEmpty() ? nome : nome.left(nome.size() - info.suffix().size() - (info.suffix().isEmpty() ? 0 : 1));
  const QString extensao = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
  // A file already there is kept: the new one takes the next free "(n)".
  for (int n = 0; n < 1000; ++n) {
    const QString caminho = pasta + u'/' + (n == 0 ? nome : base + QStringLiteral(" (%1)").arg(n) + extensao);
    QFile f(caminho);
    // NewOnly makes the test for an existing file and its creation a single step, so an existing
    // file is not overwritten even if it appears between two attempts. When the open fails,
    // exists() separates a taken name, which moves on to the next number, from a real error, which
    // ends the search.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      if (f.exists()) continue;
      return falha(QStringLiteral("Não foi possível gravar o arquivo ") + caminho + QStringLiteral(": ") + f.errorString());
    }
    // Access is narrowed to the owner while the file is still empty, before any content goes in.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The flush belongs to the check: write() may only fill a buffer, and a full disk can show up
    // first when the buffer is written out.
    if (f.write(Bytes) != Bytes.size() || !f.flush()) {
      // The reason is copied before close() and remove(), which can change the file's error state.
      // The partial file is removed so that it neither gets opened nor occupies the name.
      const QString motivo = f.errorString();
      f.close();
      f.remove();
      return falha(QStringLiteral("Não foi possível gravar o arquivo ") + caminho + QStringLiteral(": ") + motivo);
    }
    // The QFile goes out of scope on this return and closes the file, so it is no longer held open
    // when the caller launches it.
    return caminho;
  }
  // Reached only when the plain name and the numbers 1 to 999 are all taken.
  return falha(QStringLiteral("Não foi possível gravar o arquivo ") + nome + QStringLiteral(" na pasta ") + pasta + u'.');
}

// Sql must have an :ID parameter and return NOME_ARQUIVO and ARQUIVO. Every outcome that returns
// false has already shown its message, so callers can ignore the result.
bool AbreAnexo(const QString& Sql, const Variant& Id) {
  auto q = Consulta(Sql);
  q->ParamByName(QStringLiteral("ID")).SetValue(Id);
  q->Open();
  if (q->IsEmpty()) {
    MessageDlg(QStringLiteral("Arquivo não encontrado no banco de dados."), mtWarning, mbOK);
    return false;
  }
  const TField* campo = q->FieldByName(QStringLiteral("ARQUIVO"));
  const auto* blob = dynamic_cast<const TBlobField*>(campo);
  // When the field is not a blob field its text is turned back into bytes as Latin-1, one byte per
  // character, which mirrors how AfterPost passes the bytes in.
  const QByteArray bytes = blob ? blob->AsBytes() : campo->AsString().toLatin1();
  QString erro;
  const QString caminho = GravaAnexoTemporario(q->FieldByName(QStringLiteral("NOME_ARQUIVO"))->AsString(), bytes, &erro);
  if (caminho.isEmpty()) {
    MessageDlg(erro, mtError, mbOK);
    return false;
  }
  // The temporary copy stays on disk whether or not it could be opened; nothing here deletes it
  // later.
  if (!AbreArquivo(caminho)) {
    MessageDlg(QStringLiteral("Não foi possível abrir o arquivo ") + caminho + QStringLiteral("."), mtError, mbOK);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- dialog

TF_Titulo_Pagar_Detalhe_Anexos::TF_Titulo_Pagar_Detalhe_Anexos(TComponent* AOwner) : TF_DetailGrid5(AOwner) {
  // Controls are built in code, and DoCreate comes last so that the creation step finds them all
  // in place.
  SetName(QStringLiteral("F_Titulo_Pagar_Detalhe_Anexos"));
  SetCaption(QStringLiteral("Título Pagar Detalhe Anexos"));
  SetBounds(0, 0, 560, 190);
  auto* painel = Cria<TPanel>(this, this, "PanelDados", 0, 37, 560, 150);
  painel->SetAlign(alClient);
  Rotulo(this, painel, QStringLiteral("Arquivo"), 8, 8);
  DBEdit1 = Cria<TDBEdit>(this, painel, "DBEdit1", 8, 24, 500, 21);
  // The name cannot be typed: it is filled by b_ArquivoClick, which keeps it in step with the path
  // the bytes are read from.
  DBEdit1->SetReadOnly(true);
  DBEdit1->SetColor(clBtnFace);
  b_Arquivo = abas::BotaoPesquisa(this, painel, "b_Arquivo", DBEdit1, false);
  Rotulo(this, painel, QStringLiteral("Descrição"), 8, 54);
  DBEdit2 = Cria<TDBEdit>(this, painel, "DBEdit2", 8, 70, 540, 21);
  DBEdit2->SetMaxLength(250);
  b_Arquivo->OnClick = [this](TObject* s) { b_ArquivoClick(s); };
  DoCreate();
}

// Kept apart from the constructor because the data source belongs to the detail, which passes it
// in from PreparaAnexos.
void TF_Titulo_Pagar_Detalhe_Anexos::LigaDados(TDataSource* linhas) {
  abas::Liga(linhas, {{DBEdit1, "NOME_ARQUIVO"}, {DBEdit2, "DESCRICAO"}});
}

void TF_Titulo_Pagar_Detalhe_Anexos::FormShow(TObject* Sender) {
  // Forgets a file picked in an earlier showing. A path left over from a cancelled dialog would
  // otherwise be stored under the next row that is posted.
  arquivoAnexado.clear();
  FirstTabField = DBEdit1;
  TF_DetailGrid5::FormShow(Sender);
}

void TF_Titulo_Pagar_Detalhe_Anexos::B_NovoClick(TObject* Sender) {
  Foca(DBEdit1);
  TF_DetailGrid5::B_NovoClick(Sender);
}

void TF_Titulo_Pagar_Detalhe_Anexos::b_ArquivoClick(TObject*) {
  TOpenDialog dialogo;
  dialogo.Filter = QStringLiteral("*.*|*.*");
  // Cancelling leaves both the row and any file picked before as they were.
  if (!dialogo.Execute()) return;
  // The full path stays in the dialog for AfterPost to read; only the bare file name goes into the
  // row. The row is put into edit state first, since a field cannot be assigned while merely
  // browsing.
  arquivoAnexado = dialogo.FileName;
  if (!abas::EmEdicao(MainTable)) MainTable->Edit();
  MainTable->FieldByName(QStringLiteral("NOME_ARQUIVO"))->SetAsString(QFileInfo(arquivoAnexado).fileName());
  Foca(DBEdit2);
}

// ---------------------------------------------------------------- the detail's page

void TF_Titulo_Pagar_Detalhe::PreparaAnexos() {
  TQuery* a = Q_TituloPagarAnexos;
  // ARQUIVO is left out on purpose of this statement: listing does not load the files. The insert
  // and modify statements leave it out too, so changing only a description keeps the stored bytes.
  a->SQL().SetText(QStringLiteral(
      "SELECT /*PRG #4044*/ ID_TITULO_PAGAR_ANEXOS, SEQUENCIAL_TITULO_PAGAR, DESCRICAO, NOME_ARQUIVO\n"
      "  FROM TAVRO_FIN.TITULO_PAGAR_ANEXOS\n"
      " WHERE SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR\n"
      " ORDER BY ID_TITULO_PAGAR_ANEXOS"));
  a->SetCachedUpdates(true);
  TUpdateSQL* upd = &proprios_->UPD_TituloPagarAnexos;
  upd->InsertSQL().SetText(QStringLiteral(
      "INSERT /*PRG #4044*/ INTO TAVRO_FIN.TITULO_PAGAR_ANEXOS\n"
      "  (ID_TITULO_PAGAR_ANEXOS, SEQUENCIAL_TITULO_PAGAR, DESCRICAO, NOME_ARQUIVO)\n"
      "VALUES (:ID_TITULO_PAGAR_ANEXOS, :SEQUENCIAL_TITULO_PAGAR, :DESCRICAO, :NOME_ARQUIVO)"));
  upd->ModifySQL().SetText(QStringLiteral(
      "UPDATE /*PRG #4044*/ TAVRO_FIN.TITULO_PAGAR_ANEXOS\n"
      "   SET ID_TITULO_PAGAR_ANEXOS = :ID_TITULO_PAGAR_ANEXOS, SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR,\n"
      "       DESCRICAO = :DESCRICAO, NOME_ARQUIVO = :NOME_ARQUIVO\n"
      " WHERE ID_TITULO_PAGAR_ANEXOS = :OLD_ID_TITULO_PAGAR_ANEXOS"));
  upd->DeleteSQL().SetText(QStringLiteral(
      "DELETE /*PRG #4044*/ FROM TAVRO_FIN.TITULO_PAGAR_ANEXOS WHERE ID_TITULO_PAGAR_ANEXOS = :OLD_ID_TITULO_PAGAR_ANEXOS"));
  a->SetUpdateObject(upd);
  a->AfterOpen = [this](TDataSet* d) {
    const bool tem = !d->IsEmpty();
    B_ModificaAnexos->SetEnabled(tem);
    B_ExcluiAnexos->SetEnabled(tem);
  };
  // The key is drawn from the sequence as soon as the row is created, so AfterPost can already
  // address the row by it. The link to the title is copied from the browse's current row, which
  // must therefore be the title being edited.
  a->AfterInsert = [](TDataSet* d) {
    d->FieldByName(QStringLiteral("ID_TITULO_PAGAR_ANEXOS"))
        ->SetAsFloat(ProximaSequencia(QStringLiteral("Tavro_Fin.SQ_TITULO_PAGAR_ANEXOS")));
    d->FieldByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"))->SetValue(DoTitulo("SEQUENCIAL_TITULO_PAGAR"));
  };
  // Blanks alone do not count as a file name or a description. Abort stops the post, so the row
  // stays open in the dialog for correction.
  a->BeforePost = [](TDataSet* d) {
    if (d->FieldByName(QStringLiteral("NOME_ARQUIVO"))->AsString().trimmed().isEmpty()) {
      MessageDlg(QStringLiteral("OPERAÇÃO NÃO PERMITIDA! É Obrigatório anexar um arquivo. Por favor verifique."), mtError, mbOK);
      Abort();
    }
    if (d->FieldByName(QStringLiteral("DESCRICAO"))->AsString().trimmed().isEmpty()) {
      MessageDlg(QStringLiteral("OPERAÇÃO NÃO PERMITIDA! É Obrigatório informar a Descrição do Arquivo. Por favor verifique."),
                 mtError, mbOK);
      Abort();
    }
  };
  // Inside the dialog's save: the size is checked before anything is written, then the row and
  // its bytes go out in the same transaction.
  a->AfterPost = [](TDataSet* d) {
    TF_Titulo_Pagar_Detalhe_Anexos* dialogo = F_Titulo_Pagar_Detalhe_Anexos;
    // An empty path means no new file was picked, as when only the description changed; the stored
    // bytes are then left alone.
    if (!dialogo || dialogo->arquivoAnexado.isEmpty()) return;
    const auto grande = [] {
      MessageDlg(QStringLiteral("Arquivo ultrapassa o tamanho de 25MB permitido!"), mtError, mbOK);
      Abort();
    };
    QFile arquivo(dialogo->arquivoAnexado);
    if (!QFileInfo(arquivo).isFile()) grande();
    if (!arquivo.open(QIODevice::ReadOnly)) {
      MessageDlg(QStringLiteral("Não foi possível ler o arquivo ") + dialogo->arquivoAnexado + QStringLiteral(": ") +
                     arquivo.errorString(),
                 mtError, mbOK);
      Abort();
    }
    // The size that counts is that of the bytes stored: read once, one byte past the limit at most.
    const QByteArray bytes = arquivo.read(kTamanhoMaximoAnexo + 1);
    // A file of exactly the limit yields that many bytes and passes. One byte more makes the read
    // return limit + 1, which is enough to refuse it without loading the rest of a huge file.
    if (bytes.size() > kTamanhoMaximoAnexo) grande();
    auto* q = static_cast<TQuery*>(d);
    // The cached row has to reach the table first: the UPDATE below finds it by key, and for a new
    // attachment it would otherwise match nothing and the bytes would be lost.
    q->ApplyUpdates();
    auto u = Consulta(QStringLiteral("UPDATE /*PRG #4044*/ TAVRO_FIN.TITULO_PAGAR_ANEXOS SET ARQUIVO = :ARQUIVO\n"
                                     " WHERE ID_TITULO_PAGAR_ANEXOS = :ID_TITULO_PAGAR_ANEXOS"));
    TParam& p = u->ParamByName(QStringLiteral("ARQUIVO"));
    p.SetDataType(ftBlob);
    // Latin-1 maps each byte value 0 to 255 to the character with the same code, so the string
    // holds the file's bytes one for one. Another encoding such as UTF-8 would alter binary
    // content.
    p.SetValue(Variant(QString::fromLatin1(bytes)));
    u->ParamByName(QStringLiteral("ID_TITULO_PAGAR_ANEXOS")).SetValue(d->FieldByName(QStringLiteral("ID_TITULO_PAGAR_ANEXOS"))->Value());
    u->ExecSQL();
    // Cleared only after the bytes are stored, so a later post does not send them again, while a
    // failure before this point keeps the path for another try.
    dialogo->arquivoAnexado.clear();
  };
  // The shared dialog is used without a null check, so it must exist before the detail is
  // prepared.
  F_Titulo_Pagar_Detalhe_Anexos->LigaDados(proprios_->DS_Anexos.get());

  B_AdicionaAnexos->SetCaption(QStringLiteral("&Adiciona"));
  B_AdicionaAnexos->SetHint(QStringLiteral("Adiciona Anexo"));
  B_ModificaAnexos->SetCaption(QStringLiteral("&Modifica"));
  B_ModificaAnexos->SetHint(QStringLiteral("Modifica Anexo"));
  B_ExcluiAnexos->SetCaption(QStringLiteral("E&xclui   "));
  B_ExcluiAnexos->SetHint(QStringLiteral("Exclui Anexo"));
  auto* menu = new TPopupMenu(this);
  menu->SetName(QStringLiteral("PopupMenuAnexos"));
  // Builds a menu item that acts through its button. The enabled state is tested at click time
  // because AfterOpen switches the buttons but not the menu items.
  const auto item = [this, menu](const char* nome, const char* caption, TSpeedButton* botao) {
    TMenuItem* i = barra::Item(this, menu, nome, QString::fromUtf8(caption), 0);
    i->OnClick = [botao](TObject*) {
      if (botao->Enabled()) botao->Click();
    };
    return i;
  };
  AdicionaAnexo1 = item("AdicionaAnexo1", "&Adiciona", B_AdicionaAnexos);
  ModificaAnexo1 = item("ModificaAnexo1", "&Modifica", B_ModificaAnexos);
  ExcluiAnexo1 = item("ExcluiAnexo1", "E&xclui   ", B_ExcluiAnexos);
  cxGridAnexos->SetPopupMenu(menu);
  Colunas(cxGridAnexos, {{"DESCRICAO", "Descrição", 500}, {"NOME_ARQUIVO", "Arquivo", 400}});
  cxGridAnexos->OnCellClick = [this](TColumn* c) {
    // Only the file column acts as a link; clicks on the description just select the row.
    if (!c || c->FieldName().compare(QLatin1String("NOME_ARQUIVO"), Qt::CaseInsensitive) != 0) return;
    if (Q_TituloPagarAnexos->IsEmpty()) return;
    AbreAnexo(kArquivoDoTitulo, Q_TituloPagarAnexos->FieldByName(QStringLiteral("ID_TITULO_PAGAR_ANEXOS"))->Value());
  };
  // Only the attachment grid modifies an attachment on a double click.
  cxGridAnexos->OnDblClick = [this](TObject*) {
    if (B_ModificaAnexos->Enabled()) B_ModificaAnexos->Click();
  };
  B_AdicionaAnexos->OnClick = [this](TObject* s) { B_AdicionaAnexosClick(s); };
  B_ModificaAnexos->OnClick = [this](TObject* s) { B_ModificaAnexosClick(s); };
  B_ExcluiAnexos->OnClick = [this](TObject* s) { B_ExcluiAnexosClick(s); };

  // The invoice page's companions.
  b_anexos_nota->SetName(QStringLiteral("B_AnexosNotaEntrada"));
  // These are second names for buttons that already exist under b_anexos_nota and b_vencimentos,
  // not new controls. Enabling or hiding through either name affects the same button.
  B_AnexosNotaEntrada = b_anexos_nota;
  SpeedButton6 = b_vencimentos;
  SpeedButton6->SetName(QStringLiteral("SpeedButton6"));
  B_AnexosNotaEntrada->OnClick = [this](TObject*) {
    if (!Q_NotaEntrada->Active() || Q_NotaEntrada->IsEmpty()) return;
    // Lives on the stack without an owner, so it is destroyed when the handler ends. The query
    // runs before the form is shown, so an invoice without attachments gets a message instead of
    // an empty window.
    TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada companheiro(nullptr);
    if (companheiro.AbreNota(Q_NotaEntrada->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))->Value()))
      companheiro.ShowModal();
    else
      MessageDlg(QStringLiteral("ATENÇÃO! A Nota Fiscal selecionada não possue anexos."), mtWarning, mbOK);
  };
  SpeedButton6->OnClick = [this](TObject*) {
    if (!Q_NotaEntrada->Active() || Q_NotaEntrada->IsEmpty()) return;
    const double nota = Q_NotaEntrada->FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"))->AsFloat();
    // A missing key reads as 0 and is turned away here, so the list is opened only for a key of 1
    // or more.
    if (nota < 1) return;
    TF_Titulo_Pagar_Vencimentos_Notas_Entrada companheiro(Application);
    // Must be set before ShowModal, because the form's FormShow uses it as the query parameter.
    companheiro.pb_Sequencial_Nota_Entrada = nota;
    companheiro.ShowModal();
  };
}

void TF_Titulo_Pagar_Detalhe::AbreAnexos() {
  // Closing first makes the new key take effect and forces a fresh read; setting the parameter on
  // an open query would leave the old rows in place. The open also runs AfterOpen, which resets
  // the two row buttons.
  Q_TituloPagarAnexos->Close();
  Q_TituloPagarAnexos->ParamByName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).SetValue(DoTitulo("SEQUENCIAL_TITULO_PAGAR"));
  Q_TituloPagarAnexos->Open();
}

void TF_Titulo_Pagar_Detalhe::HabilitaAnexos() {
  // Adding is always offered, while modifying and deleting need an open list with at least one
  // row. The menu items get the same state as their buttons.
  const bool tem = Q_TituloPagarAnexos->Active() && !Q_TituloPagarAnexos->IsEmpty();
  B_AdicionaAnexos->SetEnabled(true);
  AdicionaAnexo1->SetEnabled(true);
  for (TControl* c : std::initializer_list<TControl*>{B_ModificaAnexos, B_ExcluiAnexos}) c->SetEnabled(tem);
  ModificaAnexo1->SetEnabled(tem);
  ExcluiAnexo1->SetEnabled(tem);
}

void TF_Titulo_Pagar_Detalhe::B_AdicionaAnexosClick(TObject*) {
  TQuery* t = Titulo();
  // Attachments can be added only while the title is being inserted or edited.
  if (!B_AdicionaAnexos->Enabled() || !tpdetalhe::Editando(t)) return;
  // A new title is saved first so that its row exists before an attachment refers to it. A title
  // already in edit state is not saved here.
  if (t->State() == dsInsert) Gravar(t);
  TQuery* a = Q_TituloPagarAnexos;
  if (!a->Active()) AbreAnexos();
  F_Titulo_Pagar_Detalhe_Anexos->NovoRegistro(a);
  // Saving can take the title out of edit state; it is put back so the user goes on where they
  // were. The list is then reread to show what the dialog stored.
  if (!tpdetalhe::Editando(t)) t->Edit();
  AbreAnexos();
}

void TF_Titulo_Pagar_Detalhe::B_ModificaAnexosClick(TObject*) {
  TQuery* t = Titulo();
  if (!B_ModificaAnexos->Enabled() || Q_TituloPagarAnexos->IsEmpty()) return;
  // Each step reports its own failure; nothing is written outside a transaction.
  if (tpdetalhe::Editando(t)) Gravar(t);
  if (!tpdetalhe::Editando(t)) t->Edit();
  TQuery* a = Q_TituloPagarAnexos;
  F_Titulo_Pagar_Detalhe_Anexos->AlteraRegistro(a);
}

void TF_Titulo_Pagar_Detalhe::B_ExcluiAnexosClick(TObject*) {
  if (!B_ExcluiAnexos->Enabled() || Q_TituloPagarAnexos->IsEmpty()) return;
  TQuery* a = Q_TituloPagarAnexos;
  F_Titulo_Pagar_Detalhe_Anexos->ExcluiRegistro(a, true, mrNone);
  // Rereading shows what is really left in the table and, through AfterOpen, disables modifying
  // and deleting once the last row is gone.
  AbreAnexos();
}

// ---------------------------------------------------------------- the invoice's attachments

TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada::TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada(TComponent* AOwner)
    : TF_Single_Form(AOwner) {
  SetName(QStringLiteral("F_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada"));
  SetCaption(QStringLiteral("Titulo Pagar Detalhe Anexos Nota Entrada"));
  SetBounds(0, 0, 760, 360);
  SetPosition(poScreenCenter);
  // Four sources are joined: the invoice's own files, then those of titles tied to it directly,
  // through VENCIMENTOS_NOTA, or through ACERTO_NOTA_FISCAL. UNION ALL keeps repeats, so the two
  // NOT EXISTS tests stop a directly tied title from also coming in by either later route. Whoever
  // adds a route must exclude it from the direct branch as well.
  Q_Anexos = Consulta(QStringLiteral(
                          "SELECT /*PRG #4044*/ 'N' TIPO, 'Nota Entrada' ORIGEM, A.ID_NOTA_ENTRADA_ANEXOS ID_ANEXO,\n"
                          "       A.DESCRICAO, A.NOME_ARQUIVO\n"
                          "  FROM TAVRO_MAT.NOTA_ENTRADA_ANEXOS A\n"
                          " WHERE A.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
                          "UNION ALL\n"
                          "SELECT 'T', 'Título' || ' - ' || T.NUMERO_TITULO, X.ID_TITULO_PAGAR_ANEXOS, X.DESCRICAO, X.NOME_ARQUIVO\n"
                          "  FROM TAVRO_FIN.TITULO_PAGAR_ANEXOS X, TAVRO_FIN.TITULO_PAGAR T\n"
                          " WHERE X.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR\n"
                          "   AND T.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
                          "   AND NOT EXISTS (SELECT 1 FROM TAVRO_MAT.VENCIMENTOS_NOTA V\n"
                          "                    WHERE V.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA)\n"
                          "   AND NOT EXISTS (SELECT 1 FROM TAVRO_PEC.ACERTO_FORMA_PAGAMENTO F\n"
                          "                    WHERE F.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)\n"
                          "UNION ALL\n"
                          "SELECT 'T', 'Título' || ' - ' || T.NUMERO_TITULO, X.ID_TITULO_PAGAR_ANEXOS, X.DESCRICAO, X.NOME_ARQUIVO\n"
                          "  FROM TAVRO_FIN.TITULO_PAGAR_ANEXOS X, TAVRO_FIN.TITULO_PAGAR T, TAVRO_MAT.VENCIMENTOS_NOTA V\n"
                          " WHERE X.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR\n"
                          "   AND V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR\n"
                          "   AND V.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
                          "UNION ALL\n"
                          "SELECT 'T', 'Título' || ' - ' || T.NUMERO_TITULO, X.ID_TITULO_PAGAR_ANEXOS, X.DESCRICAO, X.NOME_ARQUIVO\n"
                          "  FROM TAVRO_FIN.TITULO_PAGAR_ANEXOS X, TAVRO_FIN.TITULO_PAGAR T, TAVRO_PEC.ACERTO_FORMA_PAGAMENTO F,\n"
                          "       TAVRO_PEC.ACERTO_NOTA_FISCAL AN\n"
                          " WHERE X.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR\n"
                          "   AND F.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR\n"
                          "   AND AN.ID_ACERTO = F.ID_ACERTO\n"
                          "   AND AN.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"))
                 .release();
  fonte_ = new TDataSource();
  fonte_->SetDataSet(Q_Anexos);
  cxGrid1 = Cria<TDBGrid>(this, this, "cxGrid1", 0, 37, 760, 320);
  cxGrid1->SetAlign(alClient);
  cxGrid1->SetReadOnly(true);
  cxGrid1->SetDataSource(fonte_);
  Colunas(cxGrid1, {{"ORIGEM", "Origem", 200}, {"DESCRICAO", "Descrição", 300}, {"NOME_ARQUIVO", "Arquivo", 230}});
  cxGrid1->OnCellClick = [this](TColumn* c) {
    if (!c || c->FieldName().compare(QLatin1String("NOME_ARQUIVO"), Qt::CaseInsensitive) != 0 || Q_Anexos->IsEmpty()) return;
    // The two tables number their attachments separately, so ID_ANEXO alone does not identify a
    // file. TIPO tells which table the id belongs to: "N" for the invoice, otherwise the title.
    const bool daNota = Q_Anexos->FieldByName(QStringLiteral("TIPO"))->AsString() == QLatin1String("N");
    AbreAnexo(daNota ? kArquivoDaNota : kArquivoDoTitulo, Q_Anexos->FieldByName(QStringLiteral("ID_ANEXO"))->Value());
  };
  DoCreate();
}

TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada::~TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada() {
  // Taken apart from the outside in: the grid lets go of the source before it is deleted, and the
  // source goes before the query it points to. The grid itself outlives this body, so it must not
  // keep a dangling source.
  cxGrid1->SetDataSource(nullptr);
  delete fonte_;
  delete Q_Anexos;
}

// Returns whether the invoice has any attachment to show. It has to be called before the form is
// shown, since nothing else opens the query.
bool TF_Titulo_Pagar_Detalhe_Anexos_Nota_Entrada::AbreNota(const Variant& SequencialNotaEntrada) {
  Q_Anexos->Close();
  Q_Anexos->ParamByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).SetValue(SequencialNotaEntrada);
  Q_Anexos->Open();
  return !Q_Anexos->IsEmpty();
}

// ---------------------------------------------------------------- the invoice's due dates

TF_Titulo_Pagar_Vencimentos_Notas_Entrada::TF_Titulo_Pagar_Vencimentos_Notas_Entrada(TComponent* AOwner)
    : TF_Single_Form5(AOwner) {
  SetName(QStringLiteral("F_Titulo_Pagar_Vencimentos_Notas_Entrada"));
  SetCaption(QStringLiteral("Vencimentos da Nota de Entrada"));
  SetBounds(0, 0, 900, 360);
  SetPosition(poScreenCenter);
  // One column list serves both halves of the union, which must agree in number and order. An
  // ORIGEM code not listed in the DECODE comes out as null and shows as an empty cell.
  const QString colunas = QStringLiteral(
      "DECODE(T.ORIGEM, 'M', 'Notas de Entradas', 'T', 'Contatos', 'A', 'Adiantamentos', 'D', 'Outras Despesas',\n"
      "              'P', 'Previsões', 'C', 'Acadêmico', 'O', 'Conversão', 'L', 'Folha de Pagamento') ORIGEM,\n"
      "       T.SEQUENCIAL_TITULO_PAGAR, E.CODIGO_ESPECIE, E.DESCRICAO DESCRICAO_ESPECIE, T.NUMERO_TITULO, T.DATA_EMISSAO,\n"
      "       T.DATA_VENCIMENTO, T.VALOR, TAVRO_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(T.SEQUENCIAL_TITULO_PAGAR) VALOR_ABERTO,\n"
      "       TAVRO_FIN.PKG_TITULO_PAGAR.VALOR_PAGO(T.SEQUENCIAL_TITULO_PAGAR) VALOR_LIQUIDADO\n");
  // The first half takes titles that name the invoice themselves and have no VENCIMENTOS_NOTA row;
  // the second takes those linked through that table, so no title comes from both halves. The
  // outer join keeps titles without a species. ORDER BY 6, 7 counts positions in the shared list,
  // DATA_EMISSAO then DATA_VENCIMENTO, so a column inserted before them changes the sorting.
  Q_Vencimentos = Consulta(QStringLiteral("SELECT /* PRG #7927 */ ") + colunas +
                           QStringLiteral("  FROM TAVRO_FIN.TITULO_PAGAR T, TAVRO_FIN.ESPECIE_TITULO E\n"
                                          " WHERE T.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
                                          "   AND E.SEQUENCIAL_ESPECIE_TITULO (+) = T.SEQUENCIAL_ESPECIE_TITULO\n"
                                          "   AND NOT EXISTS (SELECT 1 FROM TAVRO_MAT.VENCIMENTOS_NOTA V\n"
                                          "                    WHERE V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)\n"
                                          "UNION ALL\n"
                                          "SELECT ") +
                           colunas +
                           QStringLiteral("  FROM TAVRO_FIN.TITULO_PAGAR T, TAVRO_FIN.ESPECIE_TITULO E, TAVRO_MAT.VENCIMENTOS_NOTA V\n"
                                          " WHERE V.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
                                          "   AND T.SEQUENCIAL_TITULO_PAGAR = V.SEQUENCIAL_TITULO_PAGAR\n"
                                          "   AND E.SEQUENCIAL_ESPECIE_TITULO (+) = T.SEQUENCIAL_ESPECIE_TITULO\n"
                                          " ORDER BY 6, 7"))
                      .release();
  // The format is set after each open, when the fields exist. It groups thousands and fixes two
  // decimals, so 1234.5 shows as 1,234.50 with the separators in force.
  Q_Vencimentos->AfterOpen = [](TDataSet* d) {
    for (const char* n : {"VALOR", "VALOR_ABERTO", "VALOR_LIQUIDADO"})
      if (TField* f = d->FindField(QString::fromLatin1(n))) f->SetDisplayFormat(QStringLiteral(",0.00"));
  };
  fonte_ = new TDataSource();
  fonte_->SetDataSet(Q_Vencimentos);
  cxGrid1 = Cria<TDBGrid>(this, this, "cxGrid1", 0, 37, 900, 320);
  cxGrid1->SetAlign(alClient);
  cxGrid1->SetReadOnly(true);
  cxGrid1->SetDataSource(fonte_);
  Colunas(cxGrid1, {{"ORIGEM", "Origem", 130},
                    {"SEQUENCIAL_TITULO_PAGAR", "Chave", 60},
                    {"CODIGO_ESPECIE", "Espécie", 60},
                    {"NUMERO_TITULO", "Número Título", 120},
                    {"DATA_EMISSAO", "Emissão", 85},
                    {"DATA_VENCIMENTO", "Vencimento", 85},
                    {"VALOR", "Valor", 100},
                    {"VALOR_ABERTO", "Aberto", 100},
                    {"VALOR_LIQUIDADO", "Liquidado", 100}});
  DoCreate();
}

TF_Titulo_Pagar_Vencimentos_Notas_Entrada::~TF_Titulo_Pagar_Vencimentos_Notas_Entrada() {
  // Same order as in the attachments form: grid, source, query, each released before the object it
  // depends on.
  cxGrid1->SetDataSource(nullptr);
  delete fonte_;
  delete Q_Vencimentos;
}

void TF_Titulo_Pagar_Vencimentos_Notas_Entrada::FormShow(TObject* Sender) {
  // The query is opened before the inherited FormShow, so the rows are already there when the base
  // class does its own work.
  Q_Vencimentos->Close();
  Q_Vencimentos->ParamByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).SetValue(pb_Sequencial_Nota_Entrada);
  Q_Vencimentos->Open();
  TF_Single_Form5::FormShow(Sender);
}
