// The NFS-e page of the document-server manager driven as a user, from the caller's entry (the
// NFS-e ids under a key, gerenciarNFSe) to the rows, against the scripted server's NFS-e book:
// the RPS in both layouts, the send with its answer lines, "Resolve", the discard, the fixed
// status and the e-mail; and the answer reader as a table.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "module/edoc_control/U_eDocSetaChaveNFSe.h"
#include "module/edoc_control/tx2/U_TX2NFSe.h"
#include "module/edoc_server/U_eDoc.h"
#include "module/edoc_control/U_eDocNFSeLeitor.h"
#include "module/edoc_server/U_eDocServicos.h"
#include "module/entry/test_entry_support.h"
#include "module/framework/U_Preview.h"
#include "module/framework/U_RetornoEdoc.h"
#include "platform/data/DBTables.h"
#include "platform/report/Layout.h"
#include "platform/report/Render.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Variant.h"
#include "platform/sqlengine/Engine.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/BoxScript.h"
#include "platform/ui/testing/UiTest.h"
#include "support/FakeEdocServer.h"
#include "support/FakeNFSe.h"

namespace {

using tavrotest::FakeEdocServer;
using tavrotest::LivroNFSe;
using ui::testing::ModalScript;

const std::string kCampos =
    "nprotocolo,idintegracao,motivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,nrps,serie,nprotcanc";

QString GoldenNfse(const char* nome) {
  const QString fonte = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).filePath(QString::fromUtf8(__FILE__));
  QFile f(QFileInfo(fonte).dir().filePath(QStringLiteral("golden/") + QLatin1String(nome)));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

// With TAVRO_GRAVAR_GOLDEN set, the text is written where Golden reads it (to make it anew).
QString Conferir(const char* nome, const QString& atual) {
  if (!qEnvironmentVariableIsEmpty("TAVRO_GRAVAR_GOLDEN")) {
    const QString fonte = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).filePath(QString::fromUtf8(__FILE__));
    QFile f(QFileInfo(fonte).dir().filePath(QStringLiteral("golden/") + QLatin1String(nome)));
    if (f.open(QIODevice::WriteOnly)) f.write(atual.toUtf8());
  }
  return GoldenNfse(nome);
}

QString LinhasNfse(const TStringList& l) {
  QString t;
  for (int i = 0; i < l.Count(); ++i) t += l.Strings(i) + QLatin1Char('\n');
  return t;
}

// The slip step's own warning for titles with neither account nor charge kind, as the demo's are.
const QString kBoletoNaoHomologado = QStringLiteral(
    "ATENÇÃO: Não está homologada a impressão de boleto para a conta , espécie de cobrança 00000  e versão do sistema  "
    "1.0 e não será possível a emissão do boleto, por favor, contacte o administrador do sistema!");

class NFSeTest : public entrytest::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    FillDemo();
    Exec("BEGIN TAVRO.SET_NLS_PARAMETERS; END;");
    Exec("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    birigui = int(Scalar("select codigo_empresa from tavro_fis.empresa where cidade = 'BIRIGUI'").asInt());
    Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(servidor.Porta()) + "' where codigo_empresa in (1, " +
         std::to_string(birigui) + ")");
    Sync();
    ui::SetBoxService(&ui.script());
    servidor.Responder("GET", "/ManagerAPIWeb/nfse/modo?GETVENCIMENTOCERTIFICADO", {"31/12/2099 10:00:00"});
    // The page shows the server's NF-e mode, as the NF-e page does.
    servidor.Responder("GET", "/ManagerAPIWeb/nfe/modo?getconfig", {"ModoOperacao=NORMAL\r\nNumeroAutomatico=0\r\n"});
    for (int n : {6701, 6702, 6703, 6704, 6705, 6706, 6711})
      ids[n] = int(Scalar("select id_nota_fiscal from tavro_nfe.nota_fiscal where especie = 'NFSE' and numero_documento = " +
                          std::to_string(n))
                       .asInt());
    // The NFS-e component's own database, which the key dialog writes.
    arquivo = pasta.filePath("edocnfse.db").toStdString();
    componente = sqlengine::Connection::open(arquivo);
    componente->execute("CREATE TABLE TSPDNFSE (NPROTOCOLO VARCHAR2(100), DTAUTORIZACAO DATE, NNOTA VARCHAR2(20), "
                        "CODVERIFICACAO VARCHAR2(20), SITUACAO VARCHAR2(20), NRPS VARCHAR2(20))");
    componente->execute("INSERT INTO TSPDNFSE (NRPS, SITUACAO) VALUES ('6701', 'REJEITADA')");
    DefinirBancoNFSe({QString::fromStdString(arquivo), QStringLiteral("TspdNFSe")});
    RegistrarGeracaoBoletos([this] {
      struct G : IGeracaoBoletos {
        NFSeTest* t;
        explicit G(NFSeTest* t) : t(t) {}
        void Configurar(double, int, int) override {}
        bool GerenciarGeracaoBoleto(int, bool, bool, bool) override {
          t->boletos.push_back(t->Lista(7));
          return true;
        }
        bool ImprimeBoletoGerado(double, bool) override { return true; }
        bool VisualizarDuplicatas() override { return true; }
      };
      return std::make_unique<G>(this);
    });
  }
  void TearDown() override {
    RegistrarGeracaoBoletos(nullptr);
    DefinirBancoNFSe({});
    componente.reset();
    delete F_eDoc;
    ModuleTest::TearDown();
  }
  std::string Lista(int chave) {
    std::string r;
    auto q = db->query("select numero from tavro.clausula_in where chave = " + std::to_string(chave) + " order by numero");
    while (q->next()) r += (r.empty() ? "" : ",") + q->value(0).asText();
    return r;
  }
  void Chave(int chave, std::initializer_list<int> numeros) {
    Exec("delete from tavro.clausula_in where chave = " + std::to_string(chave));
    for (int n : numeros)
      Exec("insert into tavro.clausula_in (chave, numero) values (" + std::to_string(chave) + ", " + std::to_string(ids[n]) + ")");
  }
  std::string Situacao(int n) {
    return Scalar("select situacao from tavro_nfe.nota_fiscal where id_nota_fiscal = " + std::to_string(ids[n])).asText();
  }
  void Situar(int n, const char* s) {
    Exec(std::string("update tavro_nfe.nota_fiscal set situacao = '") + s + "' where id_nota_fiscal = " + std::to_string(ids[n]));
  }
  std::string Id(int n) { return std::to_string(ids[n]); }
  std::string Cnpj(int empresa) {
    return Scalar("select tavro.so_numero(cgc) from tavro_fis.empresa where codigo_empresa = " + std::to_string(empresa)).asText();
  }
  // Opens the page of company `empresa` through the caller's entry with the NFS-e of key 77.
  void Pagina(std::initializer_list<int> numeros, std::function<void(TF_eDoc&)> passo, double empresa = 1) {
    Chave(77, numeros);
    ModalScript::push("F_eDoc", [passo](TForm& f) {
      passo(static_cast<TF_eDoc&>(f));
      return mrOk;
    });
    CriarGerenciadorEdoc(0, empresa)->gerenciarNFSe(77);
  }
  void Marcar(TF_eDoc& f, std::initializer_list<int> numeros) {
    ui::testing::click(*f.b_DesmarcarTodos);
    std::set<int> m(numeros);
    for (f.Q_NFSe->First(); !f.Q_NFSe->Eof(); f.Q_NFSe->Next())
      if (m.count(f.Q_NFSe->FieldByName("NUMERO_DOCUMENTO")->AsInteger())) {
        f.Q_NFSe->Edit();
        f.Q_NFSe->FieldByName("SEL")->SetAsInteger(1);
        f.Q_NFSe->Post();
      }
  }
  std::vector<tavrotest::PedidoRecebido> Pedidos(const std::string& metodo, const std::string& caminho) const {
    std::vector<tavrotest::PedidoRecebido> r;
    for (const auto& p : servidor.Pedidos())
      if (p.metodo == metodo && p.caminho == caminho) r.push_back(p);
    return r;
  }
  std::vector<std::string> Consultas() const {
    std::vector<std::string> r;
    for (const auto& p : Pedidos("GET", "/ManagerAPIWeb/nfse/consulta")) r.push_back(p.consulta);
    return r;
  }
  static std::string Campo(const tavrotest::PedidoRecebido& p, const std::string& nome) {
    for (const auto& [k, v] : p.campos)
      if (k == nome) return v;
    return "<ausente>";
  }
  static QStringList Log(TF_eDoc& f) {
    QStringList l;
    for (int i = 0; i < f.RichProgresso->Lines()->Count(); ++i) l << f.RichProgresso->Lines()->Strings(i);
    return l;
  }
  static TColor Cor(TF_eDoc& f, const QString& inicio) {
    const QStringList l = Log(f);
    for (int i = 0; i < l.size(); ++i)
      if (l[i].startsWith(inicio)) return f.RichProgresso->LineColor(i);
    return clNone;
  }
  // The RPS of one NFS-e as the page builds it.
  QString RPS(TF_eDoc& f, int n) {
    TNFe nfse;
    nfse.id_nota = ids[n];
    f.gerarNFSe(nfse);
    return LinhasNfse(*nfse.NFe);
  }
  // Answers the key dialogs of a send in order: a key typed (OK) or none (closed).
  void Chaves(std::vector<std::pair<QString, QString>>* vistas, std::initializer_list<const char*> chaves) {
    for (const char* chave : chaves) {
      const std::string c = chave;
      ModalScript::push("F_eDocSetaChaveNFSe", [vistas, c](TForm& f) {
        auto& d = static_cast<TF_eDocSetaChaveNFSe&>(f);
        vistas->push_back({d.edNFSe->Text(), QString::fromStdString(c)});
        if (c.empty()) return mrCancel;
        ui::testing::typeInto(*d.edChave, QString::fromStdString(c));
        ui::testing::click(*d.B_OK);
        return mrNone;
      });
    }
  }

  std::map<int, int> ids;
  int birigui = 0;
  FakeEdocServer servidor;
  LivroNFSe livro{servidor};
  ui::testing::ScriptedUi ui;
  QTemporaryDir pasta;
  std::string arquivo;
  std::shared_ptr<sqlengine::Connection> componente;
  std::vector<std::string> boletos;
};

// The caller's key opens the NFS-e page: D and P ticked, the grid's columns titled, the value
// formatted, Panel4's buttons on the page; an empty key only warns; after the form closes the
// mode box holds "Normal" alone.
TEST_F(NFSeTest, OpensOnTheServiceInvoicesOfTheKey) {
  TF_eDoc* aberto = nullptr;
  Pagina({6701, 6702, 6704, 6705}, [&](TF_eDoc& f) {
    aberto = &f;
    EXPECT_TRUE(f.TabSheetNFSe->TabVisible());
    EXPECT_FALSE(f.TabSheetNFe->TabVisible());
    EXPECT_TRUE(f.abaNFSeAtiva());
    EXPECT_TRUE(f.Panel4->Visible());
    EXPECT_FALSE(f.btnComprovante->Visible());
    ASSERT_EQ(f.Q_NFSe->RecordCount(), 4);
    std::map<int, int> sel;
    for (f.Q_NFSe->First(); !f.Q_NFSe->Eof(); f.Q_NFSe->Next())
      sel[f.Q_NFSe->FieldByName("NUMERO_DOCUMENTO")->AsInteger()] = f.Q_NFSe->FieldByName("SEL")->AsInteger();
    EXPECT_EQ(sel, (std::map<int, int>{{6701, 1}, {6702, 1}, {6704, 1}, {6705, 0}}));
    f.Q_NFSe->First();
    EXPECT_EQ(f.Q_NFSe->FieldByName("VALOR_TOTAL")->DisplayText(), "1.500,00");
    EXPECT_EQ(f.Q_NFSe->FieldByName("SITUACAO_NOTA")->AsString(), "Em Digitação");
    EXPECT_FALSE(f.Q_NFSe->FieldByName("SEQUENCIAL_TITULO_RECEBER")->IsNull());
    for (int i = 1; i < f.cxGridNFSeDBTb->Columns()->Count(); ++i)
      EXPECT_FALSE(f.cxGridNFSeDBTb->Columns()->Items(i)->Title()->Caption().isEmpty()) << i;
    ui::testing::click(*f.b_InverterSelecao);
    EXPECT_EQ(f.selecionarNFSe()->RecordCount(), 1);  // 6705
    ui::testing::click(*f.b_SelecionarTodos);
    EXPECT_EQ(f.selecionarNFSe()->RecordCount(), 4);
    EXPECT_TRUE(f.Panel1->Visible());
  });
  ASSERT_NE(aberto, nullptr);
  EXPECT_EQ(aberto->comboModo->Items()->Count(), 1);
  EXPECT_EQ(aberto->comboModo->Items()->Strings(0), "Normal");
  Chave(77, {});
  ui.expectBox("Nenhum documento eletrônico (Próprio) a ser gerenciado", mrOk);
  CriarGerenciadorEdoc(0, 1)->gerenciarNFSe(77);
}

// The RPS from the demo byte for byte: the standard layout with one title, with and without
// the printer line, with a null print-data text; Birigui's with its two titles and two service
// items; the text stored on the row.
TEST_F(NFSeTest, BuildsTheRpsOfBothLayouts) {
  Pagina({6701}, [&](TF_eDoc& f) {
    EXPECT_EQ(RPS(f, 6701), Conferir("nfse_6701.rps", RPS(f, 6701)));
    EXPECT_FALSE(Conferir("nfse_6702.rps", RPS(f, 6702)).isEmpty());
    EXPECT_EQ(QString::fromStdString(Scalar("select arquivo_tx2 from tavro_nfe.nota_fiscal where id_nota_fiscal = " + Id(6701))
                                         .asText())
                  .replace("\r\n", "\n")
                  .trimmed(),
              GoldenNfse("nfse_6701.rps").trimmed());
    EXPECT_EQ(RPS(f, 6703), Conferir("nfse_6703_sem_titulos.rps", RPS(f, 6703)));
    // The query hands the blank on; the row writer trims the line.
    edoc::tx2::TFonteNFSeBanco fonte;
    EXPECT_FALSE(fonte.dadosImpressao(ids[6703]).has_value());
    const auto linhas = fonte.tags(ids[6703], " ");
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(linhas[0][linhas[0].size() - 2].valor.value_or("<null>"),
              " |Observacao=Serviço prestado conforme contrato 6703.");
    Exec("update tavro.usuario_preferencias set utiliza_impressao_edoc = 0");
    QString semImpressora = GoldenNfse("nfse_6701.rps");
    semImpressora.remove(QStringLiteral("IMPRESSORA=Faturamento\n"));
    EXPECT_EQ(RPS(f, 6701), semImpressora);
    EXPECT_FALSE(RPS(f, 6701).contains("IMPRESSORA="));
  });
  Exec("update tavro.usuario_preferencias set utiliza_impressao_edoc = 1");
  Chave(77, {6711});
  ModalScript::push("F_eDoc", [&](TForm& t) {
    TF_eDoc& f = static_cast<TF_eDoc&>(t);
    EXPECT_EQ(RPS(f, 6711), Conferir("nfse_6711_birigui.rps", RPS(f, 6711)));
    // Birigui's lot names no standard.
    EXPECT_EQ(edoc::tx2::textoLoteNFSe("BIRIGUI", {{"INCLUIRRPS", "SALVARRPS"}}),
              "formato=tx2\r\nnomecidade=BIRIGUI\r\nINCLUIRRPS\r\nSALVARRPS");
    return mrOk;
  });
  CriarGerenciadorEdoc(0, birigui)->gerenciarNFSe(77);
}

// The printer line goes only for a ticked preference naming one of the company's printers other
// than the first; the Birigui company lists none.
TEST_F(NFSeTest, ThePrinterLineNamesOnlyAListedPrinterOtherThanTheFirst) {
  struct Caso {
    const char* nome;
    int utiliza;
    const char* impressora;
    bool linha;
  } casos[] = {{"the third of the list", 1, "Faturamento", true},
               {"the first of the list", 1, "Expedição", false},
               {"a printer not listed", 1, "Laser do RH", false},
               {"the box unticked", 0, "Faturamento", false}};
  Pagina({6701}, [&](TF_eDoc& f) {
    for (const Caso& c : casos) {
      SCOPED_TRACE(c.nome);
      Exec("update tavro.usuario_preferencias set utiliza_impressao_edoc = " + std::to_string(c.utiliza) + ", impressora = '" +
           c.impressora + "'");
      const QString rps = RPS(f, 6701);
      EXPECT_EQ(rps.contains(QStringLiteral("\nIMPRESSORA=Faturamento\n")), c.linha) << rps.toStdString();
      EXPECT_EQ(rps.contains(QStringLiteral("IMPRESSORA=")), c.linha);
    }
  });
  Exec("update tavro.usuario_preferencias set utiliza_impressao_edoc = 1, impressora = 'Faturamento'");
  Chave(77, {6711});
  ModalScript::push("F_eDoc", [&](TForm& t) {
    EXPECT_FALSE(RPS(static_cast<TF_eDoc&>(t), 6711).contains(QStringLiteral("IMPRESSORA=")));
    return mrOk;
  });
  CriarGerenciadorEdoc(0, birigui)->gerenciarNFSe(77);
}

// The taker's name is the one the invoice was issued to; the entity's current name only when
// the invoice holds none.
TEST_F(NFSeTest, TheTakersNameIsTheOneTheInvoiceWasIssuedTo) {
  struct Caso {
    const char* nome;
    int numero;
    const char* nomeDest;  // nullptr: null
    std::vector<const char*> linhas;
  } casos[] = {
      {"standard, renamed since", 6701, "Clínica Pantanal Antiga ME", {"RazaoSocialTomador=Clínica Pantanal Antiga ME"}},
      {"standard, none on the invoice", 6701, nullptr, {"RazaoSocialTomador=Clínica Veterinária Pantanal Ltda"}},
      {"Birigui, renamed since", 6711, "Clínica Pantanal Antiga ME",
       {"RazaoTomador=Clínica Pantanal Antiga ME", "NomeFantasiaTomador=Clínica Pantanal Antiga ME"}},
      {"Birigui, none on the invoice", 6711, nullptr,
       {"RazaoTomador=Clínica Veterinária Pantanal Ltda", "NomeFantasiaTomador=Clínica Veterinária Pantanal Ltda"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("update tavro_nfe.nota_fiscal set nome_dest = " +
         (c.nomeDest ? "'" + std::string(c.nomeDest) + "'" : std::string("null")) + " where id_nota_fiscal = " + Id(c.numero));
    Pagina({c.numero}, [&](TF_eDoc& f) {
      const QStringList rps = RPS(f, c.numero).split(u'\n');
      for (const char* l : c.linhas) EXPECT_TRUE(rps.contains(QString::fromUtf8(l))) << l << "\n" << rps.join(u'\n').toStdString();
    }, c.numero == 6711 ? birigui : 1);
  }
}

// The reader: each field in its place, the situation words, REGISTRADA and PENDENTE in D, an
// empty motive taking the state's text, the integration id as the document, a non-numeric one and
// a short line refused with `r` untouched.
TEST(NFSeLeitor, ReadsTheConsultationLine) {
  struct Caso {
    const char* linha;
    const char* situacao;
    const char* motivo;
    double id;
  } casos[] = {
      {"P1|96701|Nota autorizada|AUTORIZADA|1|a@x.com;b@x.com|||12/01/2026 10:00:00|6701|1|", "A", "Nota autorizada", 96701},
      {"P1|96701||AUTORIZADA|1||||6701|1|", "A", "Autorizada", 96701},
      {"P1|96702|Cancelada a pedido|CANCELADA|0||13/01/2026 11:00:00|12/01/2026|6702|1|CANC1", "C", "Cancelada a pedido", 96702},
      {"|96703|Uso denegado|DENEGADA|0||||6703|1|", "G", "Uso denegado", 96703},
      {"|96704|Erro de schema|REJEITADA|0||||6704|1|", "D", "Erro de schema", 96704},
      {"|96705||registrada|0||||6705|1|", "D", "Registrada", 96705},
      {"|96706|Aguardando prefeitura|PENDENTE|0||||6706|1|", "D", "Aguardando prefeitura", 96706},
      {"|96707|Lote em processamento|RECEBIDA|0||||6707|1|", "P", "Lote em processamento", 96707},
      {"|96708|x|ENVIADA|0||||6708|1|", "ENVIADA", "x", 96708},
      {"|||||||||1|", "", "", 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.linha);
    TRetornoManager r;
    edoc::nfse::lerLinhaNFSe(QString::fromUtf8(c.linha), QStringLiteral("|"), r);
    EXPECT_EQ(r.situacao, QString::fromUtf8(c.situacao));
    EXPECT_EQ(r.descricaoRetorno, QString::fromUtf8(c.motivo));
    EXPECT_EQ(r.id_documento, c.id);
    EXPECT_EQ(r.retorno_completo, QString::fromUtf8(c.linha));
    EXPECT_TRUE(r.codigoRetorno.isEmpty());
  }
  TRetornoManager r;
  edoc::nfse::lerLinhaNFSe("PROT9|96709|Motivo|CANCELADA|1|c@x.com|13/01/2026|12/01/2026|42|7|CANC9", "|", r);
  EXPECT_EQ(r.protocolo, "PROT9");
  EXPECT_EQ(r.chaveAcesso, "96709");
  EXPECT_EQ(r.eMailEnviado, "1");
  EXPECT_EQ(r.destinatariosEmail, "c@x.com");
  EXPECT_EQ(r.dataCancelamento, "13/01/2026");
  EXPECT_EQ(r.dataAutorizacao, "12/01/2026");
  EXPECT_EQ(r.numero_documento, "42");
  EXPECT_EQ(r.serie_documento, "7");
  EXPECT_EQ(r.protocoloCancelamento, "CANC9");
  EXPECT_EQ(r.descricaoSituacao, "C");
  for (const char* ruim : {"P1|96x01|m|AUTORIZADA|0||||1|1|", "P1|1.5|m|AUTORIZADA|0||||1|1|", "P1|96701|m|AUTORIZADA"}) {
    TRetornoManager intacto;
    intacto.situacao = "X";
    EXPECT_THROW(edoc::nfse::lerLinhaNFSe(QString::fromUtf8(ruim), "|", intacto), Exception) << ruim;
    EXPECT_EQ(intacto.situacao, "X");
  }
  QString rps, serie;
  EXPECT_TRUE(edoc::nfse::rpsExistente(QString::fromUtf8("espdmannfsejaexiste: RPS rps(12) da série(1) já existe"), rps, serie));
  EXPECT_EQ(rps, "12");
  EXPECT_EQ(serie, "1");
  EXPECT_FALSE(edoc::nfse::rpsExistente("H1|RPS 12 recebido", rps, serie));
  EXPECT_EQ(edoc::nfse::handleDaLinha("H12|RPS 6701 recebido", "|"), "H12");
  EXPECT_EQ(edoc::nfse::handleDaLinha("|vazio", "|"), "");
}

// "Envia" on two, as a user: both in P with number, series and key refreshed in the grid, the
// POST's arquivo the lot with both golden RPS, each handle line opening the key dialog with its
// own RPS, the resolve with the server's town and the handle, the consultation by handle and
// A applied, the result lines green; then the slips: generated for titles on an approved
// account, the slip step's warning (and no red line, no slip) for the titles as the demo ships
// them.
struct EnvioNFSe {
  const char* nome;
  bool homologados;
};
void PrintTo(const EnvioNFSe& e, std::ostream* os) { *os << e.nome; }
class NFSeEnvioTest : public NFSeTest, public ::testing::WithParamInterface<EnvioNFSe> {};
INSTANTIATE_TEST_SUITE_P(Titulos, NFSeEnvioTest,
                         ::testing::Values(EnvioNFSe{"approved account", true}, EnvioNFSe{"as the demo ships them", false}));

TEST_P(NFSeEnvioTest, SendsTheTickedRpsAndAppliesTheAnswers) {
  const EnvioNFSe& caso = GetParam();
  std::vector<std::pair<QString, QString>> dialogos;
  Pagina({6701, 6702, 6703, 6705}, [&](TF_eDoc& f) {
    Chaves(&dialogos, {"ABCD-XYZW", ""});
    ui.expectBox("Ok, chave aplicada!", mrOk);
    Marcar(f, {6701, 6702});
    // A key written at the database shows in the grid after the send.
    Exec("update tavro_nfe.nota_fiscal set chave_acesso = 'CHV6702' where id_nota_fiscal = " + Id(6702));
    if (caso.homologados)
      Exec("update tavro_fin.titulo_receber t set (sequencial_conta_corrente, id_especie_cobranca) = "
           "(select h.sequencial_conta_corrente, h.id_especie_cobranca from tavro_fin.homologacao_boleto h "
           "  where h.homologado = 1 and h.sequencial_conta_corrente = 103 and rownum = 1) "
           "where t.numero_titulo like '670%'");
    else
      ui.expectBox(kBoletoNaoHomologado, mrOk);
    ui::testing::click(*f.btnEnvia);
    const auto envios = Pedidos("POST", "/ManagerAPIWeb/nfse/envia");
    ASSERT_EQ(envios.size(), 1u) << Log(f).join("\n").toStdString();
    QString lote = QString::fromStdString(Campo(envios[0], "arquivo"));
    QString esperado = QStringLiteral("formato=tx2\npadrao=TecnoNFSe\nnomecidade=") +
                       QString::fromStdString(Scalar("select cidade from tavro_fis.empresa where codigo_empresa = 1").asText()) +
                       "\n" + GoldenNfse("nfse_6701.rps") + GoldenNfse("nfse_6702.rps");
    lote.replace("\r\n", "\n");
    EXPECT_EQ(lote + "\n", esperado);
    // Each RPS names its taker as the invoice was issued, and the listed printer.
    for (int n : {6701, 6702})
      EXPECT_TRUE(lote.contains("\nRazaoSocialTomador=" +
                                QString::fromStdString(Scalar("select nome_dest from tavro_nfe.nota_fiscal where id_nota_fiscal = " +
                                                              Id(n)).asText()) + "\n"))
          << n;
    EXPECT_EQ(lote.count(QStringLiteral("\nIMPRESSORA=Faturamento\n")), 2);
    ASSERT_EQ(dialogos.size(), 2u);
    EXPECT_EQ(dialogos[0].first, "6701");
    EXPECT_EQ(dialogos[1].first, "6702");
    EXPECT_EQ(componente->query("select situacao from tspdnfse where nrps = '6701'")->next(), true);
    const auto resolves = Pedidos("POST", "/ManagerAPIWeb/nfse/resolve");
    ASSERT_EQ(resolves.size(), 2u);
    const auto notas = livro.Notas();
    EXPECT_EQ(Campo(resolves[0], "NomeCidade"), "BiriguiSP");
    EXPECT_EQ(Campo(resolves[0], "Handle"), notas.at(Id(6701)).handle);
    EXPECT_EQ(Campo(resolves[1], "Handle"), notas.at(Id(6702)).handle);
    const auto consultas = Consultas();
    for (int n : {6701, 6702})
      EXPECT_NE(std::find(consultas.begin(), consultas.end(),
                          "Campos=" + kCampos + "&visao=TspdNFSe&Filtro=handle=" + notas.at(Id(n)).handle),
                consultas.end())
          << n;
    EXPECT_EQ(Situacao(6701), "A");
    EXPECT_EQ(Situacao(6702), "A");
    EXPECT_EQ(Situacao(6703), "D");
    EXPECT_EQ(Scalar("select numero_protocolo from tavro_nfe.nota_fiscal where id_nota_fiscal = " + Id(6701)).asText(),
              "NFSE6701");
    // The reply line carries the server's reason, not the bare letter.
    EXPECT_EQ(Cor(f, "NFS-e: 6701 : Nota Fiscal de Serviço autorizada"), clGreen) << Log(f).join('\n').toStdString();
    EXPECT_EQ(Cor(f, "NFS-e: 6702 : Nota Fiscal de Serviço autorizada"), clGreen);
    EXPECT_TRUE(Log(f).contains("NFSe 6701 adicionada ao lote."));
    // The grid after the send: its row refreshed, the selection ticked again.
    ASSERT_TRUE(f.Q_NFSe->Locate("ID_NOTA_FISCAL", Variant(ids[6702])));
    EXPECT_EQ(f.Q_NFSe->FieldByName("CHAVE_ACESSO")->AsString(), "CHV6702");
    EXPECT_EQ(f.Q_NFSe->FieldByName("NUMERO_DOCUMENTO")->AsInteger(), 6702);
    EXPECT_EQ(f.Q_NFSe->FieldByName("SEL")->AsInteger(), 1);
    if (caso.homologados) {
      ASSERT_EQ(boletos.size(), 1u);
      EXPECT_EQ(boletos[0], Id(6701) < Id(6702) ? Id(6701) + "," + Id(6702) : Id(6702) + "," + Id(6701));
      EXPECT_FALSE(ui::testing::picture(f, "edoc_nfse_pagina").isNull());
    } else {
      EXPECT_TRUE(boletos.empty());
      const QStringList log = Log(f);
      for (int i = 0; i < log.size(); ++i)
        EXPECT_NE(f.RichProgresso->LineColor(i), clRed) << log[i].toStdString();
      EXPECT_FALSE(ui::testing::picture(f, "edoc_nfse_pagina_sem_boleto").isNull());
    }
  });
  EXPECT_EQ(dialogos[0].second, "ABCD-XYZW");
  auto c = componente->query("select situacao, nnota from tspdnfse where nrps = '6701'");
  ASSERT_TRUE(c->next());
  EXPECT_EQ(c->value(0).asText(), "ENVIADA");
}

// Resolve and discard name the server's fixed towns whatever the company's city: the exact
// bodies after a send and after a PENDENTE answer, for company 1 and the Birigui company.
TEST_F(NFSeTest, ResolveAndDiscardNameTheServersTowns) {
  struct Caso {
    const char* nome;
    bool birigui;
    int numero;
    bool pendente;
  } casos[] = {{"company 1, resolve", false, 6701, false},
               {"company 1, discard", false, 6701, true},
               {"Birigui, resolve", true, 6711, false},
               {"Birigui, discard", true, 6711, true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("update tavro_nfe.nota_fiscal set situacao = 'D' where id_nota_fiscal = " + Id(c.numero));
    const int antes = int(Pedidos("POST", "/ManagerAPIWeb/nfse/resolve").size());
    const int descartesAntes = int(Pedidos("POST", "/ManagerAPIWeb/nfse/descarta").size());
    if (c.pendente) livro.Situacao(Id(c.numero), "PENDENTE", "Aguardando a prefeitura");
    std::vector<std::pair<QString, QString>> dialogos;
    Chave(77, {c.numero});
    QStringList log;
    ModalScript::push("F_eDoc", [&](TForm& t) {
      TF_eDoc& f = static_cast<TF_eDoc&>(t);
      Chaves(&dialogos, {""});
      // The demo's titles have neither account nor charge kind: the slip step warns and stops.
      if (!c.pendente) ui.expectBox(kBoletoNaoHomologado, mrOk);
      Marcar(f, {c.numero});
      ui::testing::click(*f.btnEnvia);
      log = Log(f);
      if (c.birigui && !c.pendente) EXPECT_FALSE(ui::testing::picture(f, "edoc_nfse_birigui_envio").isNull());
      return mrOk;
    });
    CriarGerenciadorEdoc(0, c.birigui ? birigui : 1)->gerenciarNFSe(77);
    const std::string handle = livro.Notas().at(Id(c.numero)).handle;
    // The company's printers: company 1 lists Faturamento after the first, Birigui lists none.
    const auto envios = Pedidos("POST", "/ManagerAPIWeb/nfse/envia");
    ASSERT_FALSE(envios.empty());
    const QStringList lote = QString::fromStdString(Campo(envios.back(), "arquivo")).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lote.contains(QStringLiteral("IMPRESSORA=Faturamento")), !c.birigui) << lote.join(u'\n').toStdString();
    if (c.birigui) EXPECT_TRUE(lote.filter(QRegularExpression(QStringLiteral("^IMPRESSORA="))).isEmpty());
    const auto resolves = Pedidos("POST", "/ManagerAPIWeb/nfse/resolve");
    ASSERT_EQ(int(resolves.size()), antes + 1);
    EXPECT_EQ(resolves.back().corpo, "NomeCidade=BiriguiSP&Handle=" + handle);
    const auto descartes = Pedidos("POST", "/ManagerAPIWeb/nfse/descarta");
    if (c.pendente) {
      ASSERT_EQ(int(descartes.size()), descartesAntes + 1);
      EXPECT_EQ(descartes.back().corpo,
                "NomeCidade=Birigui&handle=" + QUrl::toPercentEncoding(QString::fromStdString(handle)).toStdString());
      EXPECT_EQ(Situacao(c.numero), "D");
    } else {
      EXPECT_EQ(int(descartes.size()), descartesAntes);
      EXPECT_EQ(Situacao(c.numero), "A");
    }
    EXPECT_FALSE(log.join(u'\n').contains(QStringLiteral("is not a valid floating point value"))) << log.join(u'\n').toStdString();
  }
}

// The other answer lines of a send: "EspdManNFSeJaExiste" consulted by CNPJ, RPS 12 and series
// 1 and applied; PENDENTE discarding with the looked-up handle and setting D; a line whose first
// field is empty stopping the reading; a non-numeric integration id red and applied to nothing.
TEST_F(NFSeTest, OtherAnswerLinesOfTheSend) {
  std::vector<std::pair<QString, QString>> dialogos;
  Pagina({6701, 6702, 6703}, [&](TF_eDoc& f) {
    // PENDENTE: discarded at the server with the handle it is found under, then D.
    livro.Situacao(Id(6702), "PENDENTE", "Aguardando a prefeitura");
    Chaves(&dialogos, {""});
    Marcar(f, {6702});
    ui::testing::click(*f.btnEnvia);
    const auto descartes = Pedidos("POST", "/ManagerAPIWeb/nfse/descarta");
    ASSERT_EQ(descartes.size(), 1u);
    EXPECT_EQ(Campo(descartes[0], "handle"), livro.Notas().at(Id(6702)).handle);
    EXPECT_EQ(Campo(descartes[0], "NomeCidade"), "Birigui");
    EXPECT_TRUE(livro.Notas().at(Id(6702)).descartada);
    EXPECT_EQ(Situacao(6702), "D");
    EXPECT_EQ(Cor(f, "NFS-e: 6702 : Código   Aguardando a prefeitura"), clRed);

    // An integration id that is not a whole number: red, nothing applied.
    servidor.Responder("GET", "/ManagerAPIWeb/nfse/consulta?Campos=" + kCampos + "&visao=TspdNFSe&Filtro=handle=",
                       {"P1|6702A|m|AUTORIZADA|0||||6702|1|\r\n"});
    Chaves(&dialogos, {""});
    Marcar(f, {6702});
    ui::testing::click(*f.btnEnvia);
    EXPECT_EQ(Situacao(6702), "P");
    EXPECT_EQ(Cor(f, "Atenção! O Manager eDoc devolveu um código de integração inválido: 6702A"), clRed);
    EXPECT_EQ(dialogos.size(), 2u);

    // The RPS exists at the server: consulted by CNPJ, RPS 12 and series 1 and applied; the
    // line with an empty first field ends the reading.
    livro.Conhecer(Id(6703), "12", "1", "AUTORIZADA");
    servidor.Responder("POST", "/ManagerAPIWeb/nfse/envia",
                       {"EspdManNFSeJaExiste: o rps(12) da série(1) já existe na prefeitura\r\n|fim\r\nH99|ignorada\r\n"});
    const std::size_t consultasAntes = Consultas().size(), resolvesAntes = Pedidos("POST", "/ManagerAPIWeb/nfse/resolve").size();
    Marcar(f, {6701});
    ui::testing::click(*f.btnEnvia);
    const auto consultas = Consultas();
    ASSERT_EQ(consultas.size(), consultasAntes + 1);
    EXPECT_EQ(consultas.back(), "Campos=" + kCampos + "&Visao=TspdNFSe&Filtro=cnpj=" + Cnpj(1) + "+and+nrps=12+and+serie=1");
    EXPECT_EQ(Situacao(6703), "A");  // the server's RPS 12 carries 6703's integration id
    EXPECT_EQ(Situacao(6701), "P");  // its own line never came
    EXPECT_EQ(dialogos.size(), 2u);
    EXPECT_EQ(Pedidos("POST", "/ManagerAPIWeb/nfse/resolve").size(), resolvesAntes);
  });
}

// Refusals of the selection's checks, each with its message and nothing posted.
TEST_F(NFSeTest, RefusesSelectionsOutOfState) {
  Pagina({6701, 6704}, [&](TF_eDoc& f) {
    Marcar(f, {6701, 6704});
    ui.expectBox("Atenção! Somente é permitido enviar NFe em Digitação!\rUtilize o botão resolver caso tenha NFe em "
                 "Processamento.",
                 mrOk);
    ui::testing::click(*f.btnEnvia);
    Marcar(f, {6701, 6704});
    ui.expectBox("Atenção! Somente é permitido resolver NFe em Processamento!\rUtilize o botão enviar caso tenha NFe em "
                 "Digitação.",
                 mrOk);
    ui::testing::click(*f.btnResolve);
    Marcar(f, {});
    ui.expectBox("Atenção! Selecione uma nota para prosseguir! ", mrOk);
    ui::testing::click(*f.btnEnvia);
    EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/nfse/envia").empty());
    EXPECT_TRUE(Consultas().empty());
    EXPECT_EQ(Situacao(6701), "D");
  });
}

// "Resolve": found by integration id and applied; "NENHUM" and then found by RPS; found by
// neither, back to D; an error on one red while the next goes on.
TEST_F(NFSeTest, ResolvesByIntegrationIdOrRps) {
  for (int n : {6701, 6702, 6703, 6705}) Situar(n, "P");
  livro.Conhecer(Id(6701), "6701", "1", "AUTORIZADA");
  livro.Conhecer("", "6702", "1", "CANCELADA");  // known by its RPS only, without an integration id
  servidor.Responder("GET", "/ManagerAPIWeb/nfse/consulta?Campos=" + kCampos + "&visao=TspdNFSe&Filtro=idintegracao=" + Id(6705),
                     {"EXCEPTION|EspdManException|Falha na prefeitura"});
  Pagina({6701, 6702, 6703, 6705}, [&](TF_eDoc& f) {
    ui::testing::click(*f.btnResolve);
    EXPECT_EQ(Situacao(6701), "A");
    EXPECT_EQ(Situacao(6702), "C");
    EXPECT_EQ(Situacao(6703), "D");
    EXPECT_EQ(Situacao(6705), "P");
    const QStringList log = Log(f);
    EXPECT_EQ(log.value(0), "Resolvendo...");
    EXPECT_TRUE(log.contains("  NFSe não localizada, envie-a novamente..."));
    EXPECT_EQ(log.count("Consultando segunda tentativa......"), 2);
    EXPECT_EQ(Cor(f, "EspdManException"), clRed);
    // Without a reason the line carries the state's text.
    EXPECT_TRUE(Log(f).contains("NFS-e: 6701 : Autorizada")) << Log(f).join('\n').toStdString();
    EXPECT_TRUE(Log(f).contains("NFS-e: 6702 : Cancelada"));
    EXPECT_EQ(Cor(f, "NFS-e: 6701 : Autorizada"), clGreen);
    EXPECT_EQ(Cor(f, "NFS-e: 6702 : Cancelada"), clGreen);
    const auto consultas = Consultas();
    EXPECT_NE(std::find(consultas.begin(), consultas.end(),
                        "Campos=" + kCampos + "&Visao=TspdNFSe&Filtro=cnpj=" + Cnpj(1) + "+and+nrps=6702+and+serie=1"),
              consultas.end());
    EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/nfse/envia").empty());
  });
}

// A discard whose handle look-up answers "Nenhum" fails with both messages and leaves the state.
TEST_F(NFSeTest, DiscardWithoutHandleFailsAndKeepsTheState) {
  Situar(6701, "P");
  Pagina({6701}, [&](TF_eDoc& f) {
    TRetornoManager r;
    r.situacao = "D";
    r.id_documento = ids[6701];
    try {
      f.aplicarRetornoNFSe(r);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QString::fromStdString("Problemas ao descartar NFse do Manager e-Doc!NFSe não encontrada no "
                                                    "Manager e-Doc! CNPJ " + Cnpj(1) + "Código Integração: " + Id(6701)));
    }
    EXPECT_EQ(Situacao(6701), "P");
    EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/nfse/descarta").empty());
  });
}

// "Atualiza": production, the normal mode selected and the box disabled, "-" in both labels,
// and no request.
TEST_F(NFSeTest, StatusIsFixedAndAsksNothing) {
  Pagina({6701}, [&](TF_eDoc& f) {
    const std::size_t antes = servidor.Pedidos().size();
    f.comboModo->SetEnabled(true);
    ui::testing::click(*f.btnAtualizaStatus);
    EXPECT_EQ(f.lblAmbiente->Caption(), "Produção");
    EXPECT_EQ(f.comboModo->ItemIndex(), 0);
    EXPECT_FALSE(f.comboModo->Enabled());
    EXPECT_EQ(f.lblSefaz->Caption(), "-");
    EXPECT_EQ(f.lblScan->Caption(), "-");
    EXPECT_FALSE(f.GroupBoxMotivoContingencia->Visible());
    EXPECT_FALSE(f.TimerAtualizaStatus->Enabled());
    EXPECT_EQ(servidor.Pedidos().size(), antes);
  });
}

// "Reenvia Email": an NFS-e in P is listed and nothing sent; an empty selection warns; two
// addresses give two POSTs, each one encoded text with only its own fields; a taker without
// addresses gives the red line; an error enables the buttons again.
TEST_F(NFSeTest, ResendsTheEmailOfIssuedNfse) {
  livro.Conhecer(Id(6705), "6705", "1", "AUTORIZADA");
  livro.Conhecer(Id(6706), "6706", "1", "CANCELADA");
  Pagina({6704, 6705, 6706}, [&](TF_eDoc& f) {
    Marcar(f, {6704, 6705});
    ui.expectBox("Para a(s) NFSe(s) 6704 selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail "
                 "de NFSes Autorizadas ou Canceladas! ",
                 mrOk);
    ui::testing::click(*f.btnReenvia);
    Marcar(f, {});
    ui.expectBox("Atenção! Selecione uma NFS-e para prosseguir! ", mrOk);
    ui::testing::click(*f.btnReenvia);
    EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/nfse/email").empty());

    Marcar(f, {6705, 6706});
    ui.expectBox("Deseja reenviar o email da NFS-e?", mrYes);
    ui::testing::click(*f.btnReenvia);
    const auto emails = Pedidos("POST", "/ManagerAPIWeb/nfse/email");
    ASSERT_EQ(emails.size(), 2u);
    const std::string handle = livro.Notas().at(Id(6705)).handle;
    const std::string cidade = Scalar("select cidade from tavro_fis.empresa where codigo_empresa = 1").asText();
    int i = 0;
    for (const char* endereco : {"contas@clinicapantanal.com.br", "fiscal@clinicapantanal.com.br"}) {
      const std::string& corpo = emails[i++].corpo;
      EXPECT_EQ(corpo.find('='), std::string::npos) << "one encoded text";
      EXPECT_EQ(QUrl::fromPercentEncoding(QByteArray::fromStdString(corpo).replace('+', ' ')).toStdString(),
                std::string("EmailTomador=") + endereco + "\r\nHandle=" + handle + "\r\nCNPJ=" + Cnpj(1) +
                    "\r\nNomeCidade=" + cidade + "\r\nAssunto=Envio de Nota de Serviço Eletronica - 6705\r\nTexto=Segue "
                    "em anexo o XML e o PDF da Nota de Servico Eletronica, numero documento: 6705");
    }
    EXPECT_EQ(Cor(f, "Email enviado com sucesso! Nota: 6705 ! Destinatário :Clínica Veterinária Pantanal Ltda"), clGreen);
    EXPECT_EQ(Cor(f, "Não existe email cadastrado para destinatário: Transportes Aquidauana Ltda, nota :6706"), clRed);
    EXPECT_TRUE(f.btnEnvia->Enabled());

    // The server fails: the red line and the buttons back on.
    servidor.Responder("POST", "/ManagerAPIWeb/nfse/email", {"EXCEPTION|EspdManException|Servidor de e-mail fora"});
    Marcar(f, {6705});
    ui.expectBox("Deseja reenviar o email da NFS-e?", mrYes);
    ui::testing::click(*f.btnReenvia);
    EXPECT_EQ(Cor(f, "EspdManException"), clRed);
    EXPECT_TRUE(f.btnEnvia->Enabled());
    EXPECT_TRUE(f.btnReenvia->Enabled());
  });
}

}  // namespace

namespace {

// "Preview" of the NFS-e 6701 in typing: the conference report shows the company's logo, read
// once however many times the report is previewed.
TEST_F(NFSeTest, ConferenceReportShowsTheLogoReadOnce) {
  Pagina({6701}, [&](TF_eDoc& f) {
    Marcar(f, {6701});
    std::vector<rpt::Document> docs(2);
    for (rpt::Document& doc : docs) {
      ModalScript::push("F_Preview", [&doc](TForm& form) {
        auto& p = static_cast<TF_Preview&>(form);
        p.ppViewer1->RenderPages();
        if (p.ppViewer1->Document()) doc = *p.ppViewer1->Document();
        return mrOk;
      });
      ui::testing::click(*f.btnPreview);
      ASSERT_GE(doc.PageCount(), 1) << f.RichProgresso->Lines()->Text().toStdString();
      EXPECT_EQ(doc.title, "NFS-e para Conferência");
      const rpt::Item* logo = doc.pages[0].Find("ppImage5");
      ASSERT_TRUE(logo);
      EXPECT_FALSE(logo->picture.isEmpty());
    }
    EXPECT_EQ(f.logosCarregados(), 1);
    ui::testing::keep(rpt::RenderPageImage(docs[0], 0, 96), "edoc_conferencia_nfse_logo");
  });
}

// "Preview" of an NFS-e the server cannot render yet: the conference report with the
// document's instalments above 0 and its services; the e-mail loop mails each NFS-e given.
TEST_F(NFSeTest, ConferenceReportShowsTheInstalmentsAndTheMailLoopSendsEach) {
  const std::string id = Id(6704);
  Situar(6704, "D");
  Exec("update tavro_nfe.nota_fiscal set forma_emissao = 1 where id_nota_fiscal = " + id);
  int n = int(Scalar("select nvl(max(id_nota_fiscal_duplicata), 0) from tavro_nfe.nota_fiscal_duplicata").asInt());
  Exec("delete from tavro_nfe.nota_fiscal_duplicata where id_nota_fiscal = " + id);
  const struct {
    int numero;
    const char* valor;
    int dias;
  } parcelas[] = {{1, "1500.25", 30}, {2, "1499.75", 60}, {3, "0", 90}};
  for (const auto& p : parcelas)
    Exec("insert into tavro_nfe.nota_fiscal_duplicata (id_nota_fiscal_duplicata, id_nota_fiscal, numero, valor, "
         "data_vencimento) values (" + std::to_string(++n) + ", " + id + ", " + std::to_string(p.numero) + ", " + p.valor +
         ", trunc(sysdate) + " + std::to_string(p.dias) + ")");
  livro.Conhecer(Id(6705), "6705", "1", "AUTORIZADA");
  Pagina({6704, 6705}, [&](TF_eDoc& f) {
    Marcar(f, {6704});
    // The NFS-e page previews the current row.
    ASSERT_TRUE(f.Q_NFSe->Locate("NUMERO_DOCUMENTO", Variant(6704)));
    rpt::Document doc;
    ModalScript::push("F_Preview", [&doc](TForm& form) {
      auto& p = static_cast<TF_Preview&>(form);
      p.ppViewer1->RenderPages();
      if (p.ppViewer1->Document()) doc = *p.ppViewer1->Document();
      return mrOk;
    });
    ui::testing::click(*f.btnPreview);
    ASSERT_GE(doc.PageCount(), 1) << f.RichProgresso->Lines()->Text().toStdString();
    QStringList valores;
    for (const rpt::Item* i : doc.pages[0].ItemsOf("DBFatura_VDUP")) valores << i->text;
    EXPECT_EQ(valores, (QStringList{"1.500,25", "1.499,75"}));
    EXPECT_TRUE(doc.pages[0].Find("LblFaturas"));
    ui::testing::keep(rpt::RenderPageImage(doc, 0, 96), "edoc_conferencia_nfse_faturas");

    Marcar(f, {6705});
    f.gerenciaEnvioemailsNFSe(*f.selecionarNFSe());
    EXPECT_EQ(Pedidos("POST", "/ManagerAPIWeb/nfse/email").size(), 2u);
    EXPECT_TRUE(f.btnEnvia->Enabled());
  });
}

}  // namespace
