/*
 * Writes a hand-typed key into the NFS-e component's own database, over a separate connection
 * named EdocNFSe. The settings that say where that database is live in one value shared by the
 * whole process, read through BancoNFSe and replaced through DefinirBancoNFSe. The read-only
 * edNFSe has to hold the RPS number before OK; the user types the key. B_OKClick checks both,
 * opens the connection when needed, runs one update and only then lets the filter form finish.
 */
#include "module/edoc_control/U_eDocSetaChaveNFSe.h"

#include <QDate>
#include <QRegularExpression>

#include "platform/data/DBTables.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace {
// Built on first use, so a setting made during start-up finds it ready; DefinirBancoNFSe replaces
// server and table together.
TBancoNFSe& Banco() {
  static TBancoNFSe b;
  return b;
}

TLabel* RotuloSetaChaveNFSe(TForm* f, TWinControl* pai, const QString& texto, int left, int top, int width) {
  auto* l = new TLabel(f);
  l->SetParent(pai);
  l->SetCaption(texto);
  l->SetBounds(left, top, width, 14);
  return l;
}
}  // namespace

const TBancoNFSe& BancoNFSe() { return Banco(); }
void DefinirBancoNFSe(const TBancoNFSe& banco) { Banco() = banco; }

TF_eDocSetaChaveNFSe::TF_eDocSetaChaveNFSe(TComponent* AOwner)
    : TFilter(AOwner), Database1(std::make_unique<TDatabase>()), Q_SetaChave(std::make_unique<TQuery>()) {
  SetName(QStringLiteral("F_eDocSetaChaveNFSe"));
  SetCaption(QStringLiteral("Informe Chave NFSe"));
  SetBounds(0, 0, 460, 240);
  auto* painel = new TPanel(this);
  painel->SetParent(this);
  painel->SetAlign(alClient);
  RotuloSetaChaveNFSe(this, painel, QStringLiteral("NFSe"), 12, 8, 120);
  edNFSe = new TEdit(this);
  edNFSe->SetName(QStringLiteral("edNFSe"));
  edNFSe->SetParent(painel);
  edNFSe->SetBounds(12, 24, 120, 21);
  edNFSe->SetReadOnly(true);
  RotuloSetaChaveNFSe(this, painel, QStringLiteral("Informe Chave Consultada na Prefeitura"), 12, 52, 300);
  edChave = new TEdit(this);
  edChave->SetName(QStringLiteral("edChave"));
  edChave->SetParent(painel);
  edChave->SetBounds(12, 68, 200, 21);
  edChave->SetCharCase(ecUpperCase);
  lblAviso = new TLabel(this);
  lblAviso->SetParent(painel);
  lblAviso->SetBounds(12, 98, 430, 90);
  lblAviso->SetWordWrap(true);
  lblAviso->Font()->SetColor(clRed);
  lblAviso->SetCaption(QStringLiteral(
      "É necessário informar manualmente a chave da nota consultada na prefeitura. Porque por algum motivo a prefeitura não "
      "retornou essa chave da nota que é composta por 8 letras separadas por um hifen, por exemplo: ABCD-XYZW"));
  Database1->SetDatabaseName(QStringLiteral("EdocNFSe"));
  Q_SetaChave->SetDatabaseName(QStringLiteral("EdocNFSe"));
  DoCreate();
}

TF_eDocSetaChaveNFSe::~TF_eDocSetaChaveNFSe() {
  // The query goes before the connection whose name it uses.
  Q_SetaChave.reset();
  Database1.reset();
}

void TF_eDocSetaChaveNFSe::B_OKClick(TObject* Sender) {
  // The key is upper case however it was typed.
  const QString chave = edChave->Text().toUpper(), rps = edNFSe->Text();
  // "ABCD-XYZW" has 9 characters and passes, as do 8 letters without the hyphen. Abort leaves the
  // method, so neither the update nor the base click runs.
  if (chave.size() < 8 || rps.isEmpty()) {
    ShowMessage(QStringLiteral("Informe a chave!"));
    Abort();
  }
  const TBancoNFSe& banco = BancoNFSe();
  // The table name is a setting; only a plain identifier reaches the statement.
  static const QRegularExpression kIdentificador(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
  // A table name cannot be bound as a parameter, so it is joined to the text: "TspdNFSe" or
  // "dono.TspdNFSe" match, a name with a space or a second dot does not.
  if (!kIdentificador.match(banco.tabela).hasMatch())
    throw Exception(QStringLiteral("Tabela de NFSe inválida na configuração: ") + banco.tabela);
  // The server is read only when the connection opens; while it stays open a new servidor has no
  // effect, whereas the table name is taken afresh at each click.
  if (!Database1->Connected()) {
    Database1->Params().Clear();
    Database1->Params().Add(QStringLiteral("SERVER NAME=") + banco.servidor);
    Database1->Open();
  }
  const QString hoje = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
  Q_SetaChave->Close();
  // Only a row still 'REJEITADA' is changed. The same update makes it 'ENVIADA', so applying a key
  // again leaves it as it is.
  Q_SetaChave->SQL().SetText(QStringLiteral("UPDATE ") + banco.tabela +
                             QStringLiteral(" SET NPROTOCOLO = :NPROTOCOLO, DTAUTORIZACAO = :DTAUTORIZACAO, NNOTA = :NNOTA,\n"
                                            "       CODVERIFICACAO = :CODVERIFICACAO, SITUACAO = 'ENVIADA'\n"
                                            " WHERE NRPS = :NRPS AND SITUACAO = 'REJEITADA'"));
  // The protocol text is the key, an underscore, today as dd/MM/yyyy and a fixed tail; its
  // 00:00:00 agrees with DTAUTORIZACAO, which gets the date without a time.
  Q_SetaChave->ParamByName(QStringLiteral("NPROTOCOLO")).SetAsString(chave + u'_' + hoje + QStringLiteral(" 00:00:00_1_2705101"));
  Q_SetaChave->ParamByName(QStringLiteral("DTAUTORIZACAO")).SetAsDateTime(Date());
  Q_SetaChave->ParamByName(QStringLiteral("NNOTA")).SetAsString(rps);
  Q_SetaChave->ParamByName(QStringLiteral("CODVERIFICACAO")).SetAsString(QString());
  Q_SetaChave->ParamByName(QStringLiteral("NRPS")).SetAsString(rps);
  Q_SetaChave->ExecSQL();
  ShowMessage(QStringLiteral("Ok, chave aplicada!"));
  TFilter::B_OKClick(Sender);
}
