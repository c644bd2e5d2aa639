// The NFS-e tab of the in-process manager driven as a user, from the factory's entry
// (gerenciarNFSe with the document) to the rows, against the scripted document server's NFS-e
// book: the lot of both patterns, the answer lines, the key dialog, resolve, status, the e-mail
// and the XML download.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <httplib.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "FakeSefaz.h"
#include "module/edoc_components/NativoFixture.h"
#include "module/edoc_components/U_eDoc_Nativo.h"
#include "module/edoc_control/U_eDocSetaChaveNFSe.h"
#include "module/edoc_control/U_ServicosEdoc.h"
#include "module/framework/U_RetornoEdoc.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/Dialogs.h"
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

const fakesefaz::Pki& PkiNfse() {
  static QTemporaryDir dir;
  static const fakesefaz::Pki p = fakesefaz::GerarPki(dir.path(), QStringLiteral("12345678000195"), QStringLiteral("nfse-A1#1"));
  return p;
}

QString CaminhoNfse(const char* nome) {
  const QString fonte = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).filePath(QString::fromUtf8(__FILE__));
  return QFileInfo(fonte).dir().filePath(QStringLiteral("golden/") + QLatin1String(nome));
}

// The integration id is the row's id, which other demo areas move: the goldens keep a mark.
QString SemId(QString t) {
  return t.replace(QRegularExpression(QStringLiteral("(idIntegracao=)\\d+"), QRegularExpression::CaseInsensitiveOption),
                   QStringLiteral("\\1#"));
}

// TAVRO_GOLDEN_DUMP=1 writes the files instead of comparing.
QString GoldenNfse(const char* nome, const QString& texto) {
  QFile f(CaminhoNfse(nome));
  if (qEnvironmentVariableIsSet("TAVRO_GOLDEN_DUMP")) {
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(texto.toUtf8());
    return texto;
  }
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nome;
  return QString::fromUtf8(f.readAll());
}

std::string Decodificar(const std::string& s) { return httplib::detail::decode_url(s, true); }

class NFSeNativoTest : public nativotest::NativoBase {
 protected:
  const fakesefaz::Pki& Certificados() const override { return PkiNfse(); }
  void SetUp() override {
    NativoBase::SetUp();
    birigui = int(Scalar("select codigo_empresa from tavro_fis.empresa where cidade = 'BIRIGUI' and codigo_empresa in "
                         "(select codigo_empresa from tavro_nfe.parametros where mensageiro <> 'M')")
                      .asInt());
    Exec("update tavro_nfe.parametros set edoc_porta = '" + std::to_string(servidor.Porta()) +
         "' where codigo_empresa in (2, " + std::to_string(birigui) + ")");
    for (int n : {6801, 6802, 6803, 6811, 6812})
      ids[n] = int(Scalar("select id_nota_fiscal from tavro_nfe.nota_fiscal where especie = 'NFSE' and numero_documento = " +
                          std::to_string(n))
                       .asInt());
    // The NFS-e component's own database, which the key dialog writes.
    arquivo = pasta.filePath("edocnfse.db").toStdString();
    componente = sqlengine::Connection::open(arquivo);
    componente->execute("CREATE TABLE TSPDNFSE (NPROTOCOLO VARCHAR2(100), DTAUTORIZACAO DATE, NNOTA VARCHAR2(20), "
                        "CODVERIFICACAO VARCHAR2(20), SITUACAO VARCHAR2(20), NRPS VARCHAR2(20))");
    DefinirBancoNFSe({QString::fromStdString(arquivo), QStringLiteral("TspdNFSe")});
    RegistrarGeracaoBoletos([this] {
      struct G : IGeracaoBoletos {
        NFSeNativoTest* t;
        explicit G(NFSeNativoTest* t) : t(t) {}
        void Configurar(double, int, int) override {}
        bool GerenciarGeracaoBoleto(int, bool, bool, bool) override {
          t->boletos.push_back(t->Lista(9));
          return true;
        }
        bool ImprimeBoletoGerado(double, bool) override { return true; }
        bool VisualizarDuplicatas() override { return true; }
      };
      return std::make_unique<G>(this);
    });
    Sync();
  }
  void TearDown() override {
    RegistrarGeracaoBoletos(nullptr);
    DefinirBancoNFSe({});
    componente.reset();
    NativoBase::TearDown();
  }
  std::string Lista(int chave) {
    std::string r;
    auto q = db->query("select numero from tavro.clausula_in where chave = " + std::to_string(chave) + " order by numero");
    while (q->next()) r += (r.empty() ? "" : ",") + q->value(0).asText();
    return r;
  }
  std::string Id(int n) { return std::to_string(ids[n]); }
  std::string Situacao(int n) {
    return Scalar("select situacao from tavro_nfe.nota_fiscal where id_nota_fiscal = " + Id(n)).asText();
  }
  void Situar(int n, const char* s) {
    Exec(std::string("update tavro_nfe.nota_fiscal set situacao = '") + s + "' where id_nota_fiscal = " + Id(n));
  }
  std::string Saida(int n) {
    return Scalar("select sequencial_nota_saida from tavro_mat.nota_saida where id_nota_fiscal = " + Id(n)).asText();
  }
  // The manager through the factory of the document's company, as the service-invoice screen
  // opens it, with the step the user takes on the form.
  void Gerenciar(int n, const std::function<void(TF_eDoc_Nativo&)>& passo, int empresa = 2) {
    ModalScript::push("F_eDoc_Nativo", [passo](TForm& f) {
      passo(static_cast<TF_eDoc_Nativo&>(f));
      return mrOk;
    });
    EmpilharChaves();
    CriarGerenciadorEdoc(0, empresa)->gerenciarNFSe(ids[n]);
    QCoreApplication::processEvents();
  }
  // Answers the key dialogs of the next manager in order with a typed key, recording the
  // number each one showed.
  void Chaves(std::initializer_list<const char*> chaves) {
    for (const char* c : chaves) chavesPendentes.push_back(QString::fromUtf8(c));
  }
  void EmpilharChaves() {
    for (const QString& c : chavesPendentes)
      ModalScript::push("F_eDocSetaChaveNFSe", [this, c](TForm& f) {
        auto& d = static_cast<TF_eDocSetaChaveNFSe&>(f);
        numerosDialogo << d.edNFSe->Text();
        ui::testing::typeInto(*d.edChave, c);
        ui.expectBox("Ok, chave aplicada!", mrOk);
        ui::testing::click(*d.B_OK);
        return mrNone;
      });
    chavesPendentes.clear();
  }
  std::vector<tavrotest::PedidoRecebido> Pedidos(const std::string& metodo, const std::string& caminho) const {
    std::vector<tavrotest::PedidoRecebido> r;
    for (const auto& p : servidor.Pedidos())
      if (p.metodo == metodo && p.caminho == caminho) r.push_back(p);
    return r;
  }
  // The NFS-e requests in order: "GET ?query" and "POST path".
  std::vector<std::string> Sequencia() const {
    std::vector<std::string> r;
    for (const auto& p : servidor.Pedidos())
      if (p.caminho.rfind("/ManagerAPIWeb/nfse/", 0) == 0)
        r.push_back(p.metodo + " " + p.caminho.substr(20) + (p.consulta.empty() ? "" : "?" + p.consulta));
    return r;
  }
  static std::string Campo(const tavrotest::PedidoRecebido& p, const std::string& nome) {
    for (const auto& [k, v] : p.campos)
      if (k == nome) return v;
    return "<ausente>";
  }
  static QStringList Log(TF_eDoc_Nativo& f) {
    QStringList l;
    for (int i = 0; i < f.RichProgresso->Lines()->Count(); ++i) l << f.RichProgresso->Lines()->Strings(i);
    return l;
  }
  static TColor Cor(TF_eDoc_Nativo& f, const QString& inicio) {
    const QStringList l = Log(f);
    for (int i = 0; i < l.size(); ++i)
      if (l[i].startsWith(inicio)) return f.RichProgresso->LineColor(i);
    return clNone;
  }
  QString RPS(TF_eDoc_Nativo& f, int n) {
    TNFe nfse;
    nfse.id_nota = ids[n];
    f.gerarNFSe(nfse);
    QString t;
    for (int i = 0; i < nfse.NFe->Count(); ++i) t += nfse.NFe->Strings(i) + u'\n';
    return t;
  }

  std::map<int, int> ids;
  int birigui = 0;
  FakeEdocServer servidor;
  LivroNFSe livro{servidor};
  QTemporaryDir pasta;
  std::string arquivo;
  std::shared_ptr<sqlengine::Connection> componente;
  std::vector<std::string> boletos;
  QStringList numerosDialogo;
  std::vector<QString> chavesPendentes;
};

// The road: the manager opened on the NFS-e tab, "Envia" posts the URL-encoded lot of the
// standard pattern, the handle's consultation names the document for the key dialog before the
// resolve and the consultation by handle; AUTORIZADA gives A with protocol and date, the slips of
// its exit invoice follow and the log tells each step. "Reenvia Email" then posts the encoded
// parameter text once per billing address and logs the answer in green.
TEST_F(NFSeNativoTest, SendsFromTheTabAndMailsAgain) {
  std::string registro;
  Chaves({"CHAVE6801XY"});
  Gerenciar(6801, [&](TF_eDoc_Nativo& f) {
    EXPECT_TRUE(f.TabSheetNFSe->TabVisible());
    EXPECT_TRUE(f.NFSeVisivel());
    EXPECT_FALSE(f.TabSheetNFe->TabVisible());
    ASSERT_EQ(f.comboModo->Items()->Count(), 1);
    EXPECT_EQ(f.comboModo->Items()->Strings(0), "Normal");
    ui::testing::click(*f.btnEnvia);
    const QStringList log = Log(f);
    for (const char* l : {"Montando lote de envio NFSe...", "NFSe 6801 adicionada ao lote.", "Enviando Lote...aguardando retorno..."})
      EXPECT_TRUE(log.contains(QString::fromUtf8(l))) << l << "\n" << log.join('\n').toStdString();
    EXPECT_EQ(Cor(f, "NFS-e: "), clGreen) << log.join('\n').toStdString();
    EXPECT_TRUE(log.filter(QStringLiteral("NFS-e: 6801")).value(0).endsWith(QStringLiteral("Nota Fiscal de Serviço autorizada")))
        << log.join('\n').toStdString();
    Png(f, "nfse_nativo_enviada");
    registro = Log(f).join('\n').toStdString();

    ui.expectBox("Deseja reenviar o email da NFS-e?", mrYes);
    ui::testing::click(*f.btnReenvia);
    EXPECT_EQ(Cor(f, "Email enviado com sucesso! Nota: 6801 ! Destinatário :Clínica Veterinária Pantanal Ltda"), clGreen)
        << Log(f).join('\n').toStdString();
  });
  // The lot as posted: one form field, every character outside the unreserved set encoded.
  const auto envios = Pedidos("POST", "/ManagerAPIWeb/nfse/envia");
  ASSERT_EQ(envios.size(), 1u);
  EXPECT_EQ(envios[0].corpo.rfind("arquivo=formato%3Dtx2%0D%0Apadrao%3DTecnoNFSe%0D%0Anomecidade%3D", 0), 0u) << envios[0].corpo;
  const QString lote = QString::fromStdString(Campo(envios[0], "arquivo")).replace("\r\n", "\n");
  EXPECT_EQ(SemId(lote), GoldenNfse("nfse_nativo_6801.lot", SemId(lote)));
  EXPECT_NE(envios[0].cookie.find("ManagerAPIWeb=cnpj="), std::string::npos);
  // The dialog shows the document the handle names; the consultation comes before the resolve.
  EXPECT_EQ(numerosDialogo, QStringList{"6801"});
  const std::string handle = livro.Notas().at(Id(6801)).handle;
  const std::vector<std::string> sequencia = Sequencia();
  ASSERT_GE(sequencia.size(), 4u);
  EXPECT_EQ(sequencia[0], "POST envia");
  EXPECT_NE(sequencia[1].find("GET consulta?Campos=nprotocolo,idintegracao,motivo,situacao,envemail,email,dtCancelamento,"
                              "dtAutorizacao,nrps,serie,nprotcanc&visao=TspdNFSe&Filtro=handle=" + handle),
            std::string::npos);
  EXPECT_EQ(sequencia[2], "POST resolve");
  EXPECT_EQ(sequencia[3], sequencia[1]);
  const auto resolve = Pedidos("POST", "/ManagerAPIWeb/nfse/resolve");
  ASSERT_EQ(resolve.size(), 1u);
  EXPECT_EQ(Campo(resolve[0], "Handle"), handle);
  EXPECT_TRUE(livro.Notas().at(Id(6801)).resolvida);
  // A with the protocol and the date of the answer.
  EXPECT_EQ(Situacao(6801), "A");
  EXPECT_EQ(Scalar("select numero_protocolo from tavro_nfe.nota_fiscal where id_nota_fiscal = " + Id(6801)).asText(), "NFSE6801");
  EXPECT_EQ(Scalar("select to_char(data_autorizacao, 'dd/mm/yyyy hh24:mi:ss') from tavro_nfe.nota_fiscal where id_nota_fiscal = " +
                   Id(6801))
                .asText(),
            "12/01/2026 10:00:00");
  // The text sent is kept on the row.
  EXPECT_NE(Scalar("select arquivo_tx2 from tavro_nfe.nota_fiscal where id_nota_fiscal = " + Id(6801)).asText().find("INCLUIRRPS"),
            std::string::npos);
  // The slips of its exit invoice.
  EXPECT_EQ(boletos, std::vector<std::string>{Saida(6801)}) << registro;
  // One e-mail per "FA" address, each the whole parameter text encoded at once.
  const auto emails = Pedidos("POST", "/ManagerAPIWeb/nfse/email");
  ASSERT_EQ(emails.size(), 2u);
  const std::string cnpj = Scalar("select tavro.so_numero(cgc) from tavro_fis.empresa where codigo_empresa = 2").asText();
  const std::string cidade = Scalar("select cidade from tavro_fis.empresa where codigo_empresa = 2").asText();
  for (std::size_t i = 0; i < emails.size(); ++i) {
    EXPECT_EQ(emails[i].corpo.find('='), std::string::npos) << emails[i].corpo;  // "=" travels encoded
    EXPECT_EQ(Decodificar(emails[i].corpo),
              "EmailTomador=" + std::string(i == 0 ? "contas" : "fiscal") + "@clinicapantanal.com.br\r\nHandle=" + handle +
                  "\r\nCNPJ=" + cnpj + "\r\nNomeCidade=" + cidade +
                  "\r\nAssunto=Envio de Nota de Serviço Eletronica - 6801\r\nTexto=Segue em anexo o XML e o PDF da Nota de "
                  "Servico Eletronica, numero documento: 6801");
  }
  EXPECT_EQ(livro.Notas().at(Id(6801)).emails, 2);
}

// The city pattern from the demo byte for byte: Birigui's lot has no standard line; two titles
// give two invoice blocks and one gives none; the service blocks follow, the e-mail lines after
// them. The standard pattern without titles writes its blank print data before "|Observacao=".
TEST_F(NFSeNativoTest, WritesTheCityPatternAndTheStandardOne) {
  Chaves({"CHAVE6811XY"});
  Gerenciar(
      6811,
      [&](TF_eDoc_Nativo& f) {
        const QString duas = RPS(f, 6811), uma = RPS(f, 6812);
        EXPECT_EQ(SemId(duas), GoldenNfse("nfse_nativo_6811_birigui.rps", SemId(duas)));
        EXPECT_EQ(SemId(uma), GoldenNfse("nfse_nativo_6812_birigui.rps", SemId(uma)));
        EXPECT_EQ(duas.count("INCLUIRFATURA"), 2);
        EXPECT_EQ(uma.count("INCLUIRFATURA"), 0);
        EXPECT_GT(duas.indexOf("EmailDestinatario="), duas.lastIndexOf("SALVARSERVICO"));
        ui::testing::click(*f.btnEnvia);
      },
      birigui);
  const auto envios = Pedidos("POST", "/ManagerAPIWeb/nfse/envia");
  ASSERT_EQ(envios.size(), 1u);
  const std::string lote = Campo(envios[0], "arquivo");
  EXPECT_EQ(lote.rfind("formato=tx2\r\nnomecidade=BIRIGUI\r\nINCLUIRRPS\r\nNumerort=6811\r\n", 0), 0u) << lote;
  EXPECT_EQ(lote.find("padrao=TecnoNFSe"), std::string::npos);
  EXPECT_EQ(Situacao(6811), "A");

  Gerenciar(6802, [&](TF_eDoc_Nativo& f) {
    const QString rps = RPS(f, 6802);
    EXPECT_EQ(SemId(rps), GoldenNfse("nfse_nativo_6802_sem_titulos.rps", SemId(rps)));
    EXPECT_TRUE(rps.contains("\ndadosimpressao=|Observacao=Manutenção conforme ordem 6802.\n")) << rps.toStdString();
    EXPECT_TRUE(rps.contains("\nEmailDestinatario=contas@clinicapantanal.com.br;fiscal@clinicapantanal.com.br\n"));
  });
}

// The answer lines of a send: an "EXCEPTION" line is logged in red and the next one is read;
// "EspdManNFSeJaExiste" is settled by the RPS consultation without the key dialog; a line with
// an empty first field ends the reading, so the line after it is never consulted.
TEST_F(NFSeNativoTest, ReadsTheAnswerLinesOfASend) {
  livro.Conhecer(Id(6801), "6801", "1");
  livro.Conhecer(Id(6802), "6802", "1");
  const std::string depois = livro.Notas().at(Id(6802)).handle;
  servidor.Responder("POST", "/ManagerAPIWeb/nfse/envia",
                     {"EXCEPTION|EspdManNFSeException|Prefeitura fora do ar\r\n"
                      "X|EspdManNFSeJaExiste: rps(6801) série(1)\r\n"
                      "|sem handle\r\n" +
                      depois + "|nunca lido\r\n"});
  Gerenciar(6801, [&](TF_eDoc_Nativo& f) {
    ui::testing::click(*f.btnEnvia);
    const QStringList log = Log(f);
    int excecao = -1, retorno = -1;
    for (int i = 0; i < log.size(); ++i) {
      if (log[i].contains("Prefeitura fora do ar")) excecao = i;
      if (log[i].startsWith("NFS-e: ")) retorno = i;
    }
    ASSERT_GE(excecao, 0) << log.join('\n').toStdString();
    EXPECT_EQ(f.RichProgresso->LineColor(excecao), clRed);
    EXPECT_GT(retorno, excecao);
  });
  EXPECT_TRUE(numerosDialogo.isEmpty());
  const std::string cnpj = Scalar("select tavro.so_numero(cgc) from tavro_fis.empresa where codigo_empresa = 2").asText();
  bool porRps = false;
  for (const std::string& s : Sequencia()) {
    porRps = porRps || s.find("&Visao=TspdNFSe&Filtro=cnpj=" + cnpj + "+and+nrps=6801+and+serie=1") != std::string::npos;
    EXPECT_EQ(s.find("handle=" + depois), std::string::npos) << s;
    EXPECT_NE(s, "POST resolve");
  }
  EXPECT_TRUE(porRps);
  EXPECT_EQ(Situacao(6801), "A");
  EXPECT_EQ(Situacao(6802), "D");
}

// "NENHUM" in any case is not found; a situation REGISTRADA discards the NFS-e at the server
// (its handle looked up by company and integration id) and puts it back in typing.
TEST_F(NFSeNativoTest, RegisteredGoesToTheDiscardAndBackToTyping) {
  for (const auto& [texto, localizada] : std::vector<std::pair<const char*, bool>>{
           {"Nenhum registro encontrado", false}, {"NENHUM", false}, {"nenhum", false}, {"H7", true}, {"", true}})
    EXPECT_EQ(TF_eDoc_Nativo::NFSeLocalizada(QString::fromUtf8(texto)), localizada) << texto;
  livro.Situacao(Id(6801), "REGISTRADA");
  Chaves({"CHAVE6801XY"});
  Gerenciar(6801, [&](TF_eDoc_Nativo& f) { ui::testing::click(*f.btnEnvia); });
  const auto descartes = Pedidos("POST", "/ManagerAPIWeb/nfse/descarta");
  ASSERT_EQ(descartes.size(), 1u);
  EXPECT_EQ(Campo(descartes[0], "handle"), livro.Notas().at(Id(6801)).handle);
  const std::string cnpj = Scalar("select tavro.so_numero(cgc) from tavro_fis.empresa where codigo_empresa = 2").asText();
  bool pegouHandle = false;
  for (const auto& p : Pedidos("GET", "/ManagerAPIWeb/nfse/consulta"))
    pegouHandle = pegouHandle || p.consulta == "limite=1&Campos=handle&Visao=TspdNFSe&Filtro=cnpj=" + cnpj + "+and+idintegracao=" + Id(6801);
  EXPECT_TRUE(pegouHandle);
  EXPECT_TRUE(livro.Notas().at(Id(6801)).descartada);
  EXPECT_EQ(Situacao(6801), "D");
}

// "Resolve" of an NFS-e left in processing: the first consultation (by integration id) finds
// nothing, the second (by RPS) finds it authorised; found by neither, it goes back to typing.
TEST_F(NFSeNativoTest, ResolvesByIntegrationIdThenByRps) {
  Situar(6801, "P");
  Situar(6802, "P");
  Sync();
  livro.Conhecer(Id(6801), "6801", "1");
  servidor.Responder("GET",
                     "/ManagerAPIWeb/nfse/consulta?Campos=nprotocolo,idintegracao,motivo,situacao,envemail,email,"
                     "dtCancelamento,dtAutorizacao,nrps,serie,nprotcanc&visao=TspdNFSe&Filtro=idintegracao=",
                     {"Nenhum registro encontrado"});
  std::string registro;
  Gerenciar(6801, [&](TF_eDoc_Nativo& f) {
    ui::testing::click(*f.btnResolve);
    const QStringList log = Log(f);
    for (const char* l : {"Resolvendo...", "NFSe 6801", "Consultando primeira tentativa...", "  NFSe não localizada...",
                          "Consultando segunda tentativa......", "Resolvendo NFSe..."})
      EXPECT_TRUE(log.contains(QString::fromUtf8(l))) << l << "\n" << log.join('\n').toStdString();
    registro = log.join('\n').toStdString();
  });
  EXPECT_EQ(Situacao(6801), "A") << registro;
  Gerenciar(6802, [&](TF_eDoc_Nativo& f) {
    ui::testing::click(*f.btnResolve);
    EXPECT_TRUE(Log(f).contains("  NFSe não localizada, envie-a novamente...")) << Log(f).join('\n').toStdString();
  });
  EXPECT_EQ(Situacao(6802), "D");
}

// A lot of two: each key dialog shows the number of its own line's document (the consultation
// by handle names it), where the lot's last number would serve every line.
TEST_F(NFSeNativoTest, KeyDialogShowsEachLinesOwnDocument) {
  Chaves({"CHAVE6801XY", "CHAVE6802XY"});
  Gerenciar(6801, [&](TF_eDoc_Nativo& f) {
    Exec("delete from tavro.clausula_in where chave = 1");
    for (int n : {6801, 6802}) Exec("insert into tavro.clausula_in (chave, numero) values (1, " + Id(n) + ")");
    f.Q_NFeSelecionada->Close();
    f.Q_NFeSelecionada->Open();
    f.enviarLoteNFSe(f.Q_NFeSelecionada);
  });
  EXPECT_EQ(numerosDialogo, (QStringList{"6801", "6802"}));
  EXPECT_EQ(Situacao(6801), "A");
  EXPECT_EQ(Situacao(6802), "A");
}

// "Atualiza" on the NFS-e tab asks the server nothing: production, the normal mode locked, "-"
// for both servers. "Reenvia Email" refuses a document in typing by its number. "Exporta XML"
// posts the document's own number as the range and keeps the downloaded XML as it came.
TEST_F(NFSeNativoTest, StatusMailRefusalAndXmlExport) {
  const std::string xml = "<CompNfse><Numero>6803</Numero></CompNfse>";
  servidor.Responder("POST", "/ManagerAPIWeb/nfse/exportaxml", {servidor.Base() + "/arquivos/6803.xml"});
  servidor.Responder("GET", "/arquivos/6803.xml", {xml, 200, "application/xml"});
  QTemporaryDir destino;
  Gerenciar(6803, [&](TF_eDoc_Nativo& f) {
    const std::size_t antes = servidor.Pedidos().size();
    ui::testing::click(*f.btnAtualizaStatus);
    EXPECT_EQ(f.lblAmbiente->Caption(), "Produção");
    EXPECT_EQ(f.lblSefaz->Caption(), "-");
    EXPECT_EQ(f.lblScan->Caption(), "-");
    EXPECT_FALSE(f.comboModo->Enabled());
    EXPECT_FALSE(f.btnAtualizaStatus->Enabled()) << Log(f).join('\n').toStdString();
    EXPECT_EQ(servidor.Pedidos().size(), antes);

    ui.expectBox("Deseja realmente Exportar o XML?", mrYes);
    ui.expectBox("Selecione a pasta dos arquivos XML", mrOk, destino.path());
    ui::testing::click(*f.btnExporta);
    EXPECT_EQ(Cor(f, "Xml gerado com Sucesso no caminho: "), clGreen) << Log(f).join('\n').toStdString();
  });
  const auto exportacao = Pedidos("POST", "/ManagerAPIWeb/nfse/exportaxml");
  ASSERT_EQ(exportacao.size(), 1u);
  EXPECT_EQ(Campo(exportacao[0], "NInicial"), "6803");
  EXPECT_EQ(Campo(exportacao[0], "NFinal"), "6803");
  EXPECT_EQ(Campo(exportacao[0], "Tipo"), "EMISSAO");
  EXPECT_EQ(Campo(exportacao[0], "DtInicial"), "13/01/2026");
  QFile f(QDir(destino.path()).filePath("6803.xml"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll().toStdString(), xml);

  Gerenciar(6802, [&](TF_eDoc_Nativo& f) {
    ui.expectBox("Para a(s) NFSe(s) 6802 selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail "
                 "de NFSes Autorizadas ou Canceladas! ",
                 mrOk);
    ui::testing::click(*f.btnReenvia);
  });
  EXPECT_TRUE(Pedidos("POST", "/ManagerAPIWeb/nfse/email").empty());
}

}  // namespace
