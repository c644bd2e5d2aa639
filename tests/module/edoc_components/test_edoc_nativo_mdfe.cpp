// The components company's MDF-e as a user reaches them, from e&Doc's factory: the manifest's
// TX2 text against golden files, the shipping-list entry with its manifest sent, validated,
// signed and authorised by the fake authority and mailed to the recipients of its documents,
// the lot of a run, resolve, the closure and cancellation events, the new driver through the
// document server, observations, export and e-mail.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "FakeSmtp.h"
#include "module/edoc_components/NativoFixture.h"
#include "module/edoc_control/U_eDocNFeCancelamento.h"
#include "module/edoc_control/tx2/U_FonteMDFe.h"
#include "module/edoc_control/tx2/U_TX2CTe.h"
#include "module/framework/U_PesquisaGlobal5.h"
#include "module/framework/U_RetornoEdoc.h"
#include "platform/data/DBTables.h"
#include "platform/rtl/Classes.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/vendor/Assinatura.h"
#include "platform/vendor/Componentes.h"
#include "platform/vendor/Esquema.h"
#include "support/FakeEdocServer.h"
#include "support/ZonaHost.h"

namespace {

using ui::testing::ModalScript;

constexpr int kLista = 741001, kViagem = 741002, kVales = 741003, kContratante = 741004, kAutorizado = 741005,
              kMil = 741006;

QString CaminhoMdfe(const char* nome) {
  const QString fonte = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).filePath(QString::fromUtf8(__FILE__));
  return QFileInfo(fonte).dir().filePath(QStringLiteral("golden/") + QLatin1String(nome));
}

// TAVRO_GOLDEN_DUMP=1 writes the files instead of comparing.
QString GoldenMdfe(const char* nome, const QString& texto) {
  QFile f(CaminhoMdfe(nome));
  if (qEnvironmentVariableIsSet("TAVRO_GOLDEN_DUMP")) {
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(texto.toUtf8());
    return texto;
  }
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << nome;
  return QString::fromUtf8(f.readAll());
}

// The company's certificate, made for the demo's own CNPJ.
const fakesefaz::Pki& PkiMDFe(const QString& cnpj) {
  static QTemporaryDir dir;
  static std::map<QString, fakesefaz::Pki> feitos;
  auto it = feitos.find(cnpj);
  if (it == feitos.end()) it = feitos.emplace(cnpj, fakesefaz::GerarPki(dir.path(), cnpj, QStringLiteral("mdfe-A1#4"))).first;
  return it->second;
}

const fakesefaz::Pki& PkiSmtpMDFe() {
  static QTemporaryDir dir;
  static const fakesefaz::Pki p = fakesefaz::GerarPki(dir.path(), QStringLiteral("69260154000119"), QStringLiteral("smtp-mdfe"));
  return p;
}

const char* const kSenhaSmtpMdfe = "mdfe-smtp";

class MDFeNativoTest : public nativotest::NativoBase {
protected:
  std::unique_ptr<fakesmtp::Servidor> smtp;

  const fakesefaz::Pki& Certificados() const override {
    auto* self = const_cast<MDFeNativoTest*>(this);
    return PkiMDFe(QString::fromStdString(self->Scalar("select emitente_cnpj from tavro_fis.mdfe where id_mdfe = 741001").asText()));
  }
  void SetUp() override {
    PkiSmtpMDFe();
    NativoBase::SetUp();
    smtp = std::make_unique<fakesmtp::Servidor>(PkiSmtpMDFe().servidorCert.toStdString(), PkiSmtpMDFe().servidorChave.toStdString());
    cadeiaEmail = PkiSmtpMDFe().ca;
    Configuracao(2);
    smtp->Credenciais("nfe@componentes.demo.com.br", kSenhaSmtpMdfe);
    Exec("update tavro_nfe.parametros set porta_smtp = " + std::to_string(smtp->Porta()) +
         ", servidor_smtp = '127.0.0.1', usuario_aut_smtp = 'nfe@componentes.demo.com.br', senha_email = '" + kSenhaSmtpMdfe +
         "', email_remetente = 'nfe@componentes.demo.com.br' where codigo_empresa = 2");
    Exec("delete from tavro.clausula_in where chave in (14, 16)");
    // The authority knows the manifest the demo says it authorised.
    sefaz->Conhecer(Coluna(kAutorizado, "chave_acesso").toStdString(), Coluna(kAutorizado, "numero_protocolo").toStdString());
  }
  void TearDown() override {
    NativoBase::TearDown();
    smtp.reset();
  }
  // e&Doc from the MDF-e browse's entry: the manifests under key 16, the factory and gerenciarMDFe.
  void GerenciaMDFe(const std::vector<int>& ids, std::function<void(TF_eDoc_Nativo&)> passo) {
    Exec("delete from tavro.clausula_in where chave = 16");
    for (int id : ids) Exec("insert into tavro.clausula_in (chave, numero) values (16, " + std::to_string(id) + ")");
    bool mostrado = false;
    ModalScript::push("F_eDoc_Nativo", [&](TForm& f) {
      mostrado = true;
      passo(static_cast<TF_eDoc_Nativo&>(f));
      return mrOk;
    });
    IImplementsEdoc* g = CriarGerenciadorEdoc(0, 2);
    g->fncSetIdentificador("Ex_F_MDFe");
    g->gerenciarMDFe();
    QCoreApplication::processEvents();
    EXPECT_TRUE(mostrado);
  }
  // The shipping-list entry on shipping list 2, as the suite's screen opens it.
  void Romaneio(std::function<void(TF_eDoc_Nativo&)> passo) {
    Exec("delete from tavro.clausula_in where chave = 14");
    Exec("insert into tavro.clausula_in (chave, numero) values (14, 2)");
    bool aberto = false;
    ModalScript::push("F_eDoc_Nativo", [&](TForm& form) {
      aberto = true;
      passo(static_cast<TF_eDoc_Nativo&>(form));
      return mrOk;
    });
    CriarGerenciadorEdoc(0, 2)->gerenciarRomaneio();
    QCoreApplication::processEvents();
    EXPECT_TRUE(aberto);
  }
  QString Coluna(int id, const std::string& expr) {
    const sqlengine::Value v = Scalar("select " + expr + " from tavro_fis.mdfe where id_mdfe = " + std::to_string(id));
    return v.isNull() ? QString() : QString::fromStdString(v.asText());
  }
  int Chamadas(const std::string& servico) const {
    int n = 0;
    for (const auto& c : sefaz->Chamadas()) n += c.servico == servico;
    return n;
  }
  // Only the ticked manifests among those of the grid.
  static void Marcar(TF_eDoc_Nativo& f, std::initializer_list<int> ids) {
    for (f.Q_MDFe->First(); !f.Q_MDFe->Eof(); f.Q_MDFe->Next()) {
      f.Q_MDFe->Edit();
      f.Q_MDFe->FieldByName("SEL")->SetValue(Variant(std::find(ids.begin(), ids.end(), f.Q_MDFe->FieldByName("ID_MDFE")->AsInteger()) != ids.end() ? 1 : 0));
      f.Q_MDFe->Post();
    }
    f.Q_MDFe->First();
  }
  static QStringList Log(TF_eDoc_Nativo& f) { return f.RichProgresso->Lines()->ToQStringList(); }
  static std::string Texto(TF_eDoc_Nativo& f) { return Log(f).join('\n').toStdString(); }
  // The text of a manifest through the manager's builder, lot 77.
  QString TX2(int id) {
    QString texto;
    GerenciaMDFe({id}, [&](TF_eDoc_Nativo& f) {
      TMDFe m;
      m.id_mdfe = id;
      m.chave_acesso = Coluna(id, "chave_acesso");
      f.gerarTX2MDFe(m, 77);
      texto = m.MDFe->ToQStringList().join("\r\n");
      EXPECT_EQ(m.chave_acesso, Coluna(id, "chave_acesso"));
    });
    return texto;
  }
  // The lines between the n-th opening of a group and its closing.
  static QStringList Grupo(const QString& texto, const QString& nome, int n = 0) {
    const QStringList l = texto.split("\r\n");
    int vistos = 0;
    for (int i = 0; i < l.size(); ++i)
      if (l[i].compare("incluir" + nome, Qt::CaseInsensitive) == 0) {
        if (vistos++ < n) continue;
        const int fim = int(l.indexOf(QRegularExpression("^salvar" + nome + "$", QRegularExpression::CaseInsensitiveOption), i));
        return l.mid(i + 1, fim - i - 1);
      }
    return {};
  }
};

// The golden texts of the manifests, and what they show: each unloading town encloses only its
// own documents; a complete CIOT and toll vouchers keep the contracting party out and only a
// manifest with neither writes it; PIX leaves the bank fields out; two registration numbers
// inside one insurance and the blank one none; a gross weight of 1000 goes out 0.0001 above.
TEST_F(MDFeNativoTest, TheManifestsTextsAgainstTheirGoldenFiles) {
  // A server kept in the company's zone: its stored times are the state's wall times as written.
  tavrotest::ZonaHost zona("America/Campo_Grande");
  const struct {
    int id;
    const char* arquivo;
  } casos[] = {{kLista, "mdfe_nativo_lista.tx2"},
               {kVales, "mdfe_nativo_vales.tx2"},
               {kContratante, "mdfe_nativo_contratante.tx2"},
               {kMil, "mdfe_nativo_mil.tx2"}};
  std::map<int, QString> textos;
  for (const auto& c : casos) {
    textos[c.id] = TX2(c.id);
    EXPECT_EQ(textos[c.id], GoldenMdfe(c.arquivo, textos[c.id])) << c.arquivo;
    EXPECT_EQ(Coluna(c.id, "arquivo_tx2"), textos[c.id]) << "the text is stored";
    EXPECT_TRUE(textos[c.id].startsWith("incluirenviMDFe\r\nidLote=77\r\nversao=3.00\r\nversao_2=3.00\r\n"));
  }
  const QString& lista = textos[kLista];
  EXPECT_EQ(lista.count("incluirinfMunDescarga"), 2);
  const QStringList campinas = Grupo(lista, "infMunDescarga", 0), ribeirao = Grupo(lista, "infMunDescarga", 1);
  EXPECT_TRUE(campinas.contains("cMunDescarga_46=3509502"));
  EXPECT_TRUE(campinas.contains("incluirinfNFe"));
  EXPECT_FALSE(campinas.contains("incluirinfCTe"));
  EXPECT_TRUE(ribeirao.contains("cMunDescarga_46=3543402"));
  EXPECT_TRUE(ribeirao.contains("incluirinfCTe"));
  EXPECT_FALSE(ribeirao.contains("incluirinfNFe"));
  EXPECT_TRUE(lista.contains("INCLUIRINFCIOT\r\nCIOT_rodo_3=740100000001"));
  EXPECT_FALSE(lista.contains("INCLUIRINFCONTRATANTE"));
  EXPECT_FALSE(textos[kVales].contains("INCLUIRINFCONTRATANTE"));
  EXPECT_TRUE(textos[kVales].contains("incluirdisp"));
  EXPECT_TRUE(textos[kContratante].contains("INCLUIRINFCONTRATANTE"));
  const QStringList pagamento = Grupo(lista, "infPag");
  EXPECT_TRUE(pagamento.contains("PIX_215=financeiro@boidourado.com.br")) << pagamento.join('|').toStdString();
  for (const char* banco : {"codBanco_191", "codAgencia_192", "CNPJIPEF_193"})
    EXPECT_FALSE(pagamento.join('|').contains(banco)) << banco;
  const QStringList seguro = Grupo(lista, "seg");
  EXPECT_EQ(seguro.count("INCLUIRNAVER"), 2);
  EXPECT_TRUE(seguro.contains("nAver_159=06513102600000000000000000074011"));
  EXPECT_TRUE(textos[kMil].contains("\r\nqCarga_75=1000.0001\r\n"));
}

// Where the Part's rules differ from the document server's builder on the same rows: the gross
// weight 0.0001 above, a registration number of blanks left out and the payer's tax id in digits.
TEST_F(MDFeNativoTest, TheBuilderDiffersFromTheDocumentServersWhereItsRulesDo) {
  const QString nativo = TX2(kLista);
  edoc::tx2::TFonteMDFeBanco fonte({});
  const edoc::tx2::TLinhas cab = fonte.cabecalho(kLista, QString());
  ASSERT_FALSE(cab.empty());
  const QString peso = edoc::tx2::colunaCTe(cab.front(), "qCarga_75").value_or(QString());
  EXPECT_EQ(peso, "12501.5000") << "the document server's";
  EXPECT_TRUE(nativo.contains("qCarga_75=12501.5001"));
  const int seguro = int(Scalar("select id_mdfe_seguro from tavro_fis.mdfe_seguro where id_mdfe = 741001").asInt());
  EXPECT_EQ(fonte.averbacoes(seguro).size(), 3u) << "the document server's counts the blank one";
  EXPECT_EQ(nativo.count("nAver_159="), 2);
  // The payer's tax id as the entity keeps it, punctuated, against the layout's digits.
  const QString cnpj = QString::fromStdString(Scalar("select e.cpf_cnpj from tavro_fis.mdfe_pagamento_frete p, tavro_ven.entidade e "
                                                     "where p.id_mdfe = 741001 and e.id_entidade = p.id_responsavel_pagamento")
                                                  .asText());
  ASSERT_TRUE(cnpj.contains('/'));
  const edoc::tx2::TLinhas pag = fonte.pagamentos(kLista, edoc::tx2::TNotasMDFe{});
  ASSERT_FALSE(pag.empty());
  EXPECT_EQ(edoc::tx2::colunaCTe(pag.front(), "CNPJ_187").value_or(QString()), cnpj) << "the document server's";
  EXPECT_TRUE(nativo.contains("CNPJ_187=" + QString(cnpj).remove(QRegularExpression("[^0-9]")) + "\r\n"));
}

// From the shipping-list entry: shipping list 2 with its NF-e authorised shows the MDF-e tab;
// "Envia" sends its manifest valid against the layout, with a signature that verifies; 100
// gives A with protocol, date and the mdfeProc; the recipients of its documents get the XML and
// the DAMDFE. The same manifest while an NF-e of the list is in P: the box names it, nothing sent.
TEST_F(MDFeNativoTest, ShippingListTwoSendsItsManifest) {
  const QString chave = Coluna(kLista, "chave_acesso");
  // The list's NF-e: those of its outgoing invoices and those the manifest names.
  const std::string notas =
      "id_nota_fiscal in (select ns.id_nota_fiscal from tavro_mat.nota_saida ns where ns.sequencial_romaneio = 2"
      " union all select d.id_nota_fiscal from tavro_fis.mdfe_documento d where d.id_mdfe = 741001)";
  Exec("update tavro_nfe.nota_fiscal set situacao = 'A' where " + notas);
  Exec("update tavro_nfe.nota_fiscal set situacao = 'P' where id_nota_fiscal = (select min(id_nota_fiscal) from "
       "tavro_nfe.nota_fiscal where " + notas + ")");
  Romaneio([&](TF_eDoc_Nativo& f) {
    ASSERT_TRUE(f.TabSheetMDFe->TabVisible());
    f.PageControl1->SetActivePage(f.TabSheetMDFe);
    f.configuraAbaAtiva();
    Marcar(f, {kLista});
    ui.expectBox("Atenção! Não foi possível transmitir MDFe: Documento 7401\rPossui nota(s) em que a situação não está "
                 "Autorizada, Cancelada ou Contingência.",
                 mrOk);
    ui::testing::click(*f.btnEnvia);
  });
  EXPECT_EQ(ui.script().pendingCount(), 0);
  EXPECT_EQ(Chamadas("MDFeRecepcaoSinc"), 0);
  EXPECT_EQ(Coluna(kLista, "situacao_mdfe"), "D");

  Exec("update tavro_nfe.nota_fiscal set situacao = 'A' where " + notas);
  Romaneio([&](TF_eDoc_Nativo& f) {
    ASSERT_TRUE(f.TabSheetMDFe->TabVisible());
    f.PageControl1->SetActivePage(f.TabSheetMDFe);
    f.configuraAbaAtiva();
    EXPECT_EQ(f.LblDanfeDacte->Caption(), "DAMDFE");
    EXPECT_FALSE(f.btnInserirCondutor->Visible());
    EXPECT_TRUE(f.btnEncerra->Visible());
    Marcar(f, {kLista});
    Png(f, "nativo_mdfe_antes");
    ui::testing::click(*f.btnEnvia);
    const QStringList log = Log(f);
    EXPECT_TRUE(log.contains("MDFe 7401 adicionado ao lote.")) << Texto(f);
    EXPECT_TRUE(log.contains("MDFe: 7401 : Resultado: 100  Autorizado o uso do MDF-e")) << Texto(f);
    Png(f, "nativo_mdfe_depois");
  });
  EXPECT_EQ(Coluna(kLista, "situacao_mdfe"), "A");
  EXPECT_EQ(Coluna(kLista, "numero_protocolo").size(), 15);
  EXPECT_FALSE(Coluna(kLista, "to_char(data_autorizacao, 'dd/mm/yyyy hh24:mi')").isEmpty());
  const QString xml = Coluna(kLista, "arquivo_mdfe");
  EXPECT_TRUE(xml.contains("<mdfeProc")) << xml.left(200).toStdString();
  EXPECT_TRUE(xml.contains(chave));
  EXPECT_TRUE(QFile::exists(QDir(QDir(pasta.path()).filePath("xml")).filePath(chave + "-mdfe.xml")));
  int recepcoes = 0;
  for (const auto& c : sefaz->Chamadas())
    if (c.servico == "MDFeRecepcaoSinc") {
      ++recepcoes;
      EXPECT_EQ(c.resposta, "100");
      EXPECT_TRUE(c.esquema.empty()) << c.esquema;
      EXPECT_EQ(c.esquemas, "mdfe_v3.00.xsd mdfeModalRodoviario_v3.00.xsd");
      EXPECT_NO_THROW(vendor::VerificarAssinatura(QByteArray::fromStdString(c.corpo), "infMDFe"));
      EXPECT_NE(c.corpo.find("<rodo><infANTT><RNTRC>04455667</RNTRC><infCIOT>"), std::string::npos) << c.corpo;
    }
  EXPECT_EQ(recepcoes, 1);
  // Each billing address of the parties gets one message with the XML and the DAMDFE.
  const std::string faturamento =
      Scalar("select min(e.email) from tavro_ven.entidade_email e where e.tipo_mail = 'FA' and e.id_entidade in ("
             "select n.id_entidade_dest from tavro_nfe.nota_fiscal n, tavro_fis.mdfe_documento d "
             "where d.id_mdfe = 741001 and n.id_nota_fiscal = d.id_nota_fiscal union "
             "select c.id_destinatario from tavro_fis.cte c, tavro_fis.mdfe_documento d "
             "where d.id_mdfe = 741001 and c.id_cte = d.id_cte)")
          .asText();
  ASSERT_FALSE(faturamento.empty());
  const auto mensagens = smtp->Mensagens();
  ASSERT_FALSE(mensagens.empty());
  bool destinatario = false;
  for (const auto& m : mensagens) {
    for (const auto& p : m.para) destinatario = destinatario || p == faturamento;
    EXPECT_NE(m.dados.find((chave + ".xml").toStdString()), std::string::npos);
    EXPECT_NE(m.dados.find((chave + ".pdf").toStdString()), std::string::npos);
    // The subject in UTF-8 encoded words: "Envio de Manifesto Eletr" is their first 24 bytes.
    EXPECT_NE(m.dados.find("Subject: =?UTF-8?B?" + QByteArray("Envio de Manifesto Eletr").toBase64().toStdString()),
              std::string::npos)
        << m.dados.substr(0, 600);
    EXPECT_TRUE(m.tls);
  }
  EXPECT_TRUE(destinatario) << faturamento;
  EXPECT_EQ(smtp->TextoAberto().find(kSenhaSmtpMdfe), std::string::npos);
}

// From the manifests' entry: two manifests of one run share the lot number of the sequence and
// get one component call each; a component error on the first stops the run with the first in
// P and the second untouched.
// The MDF-e tab from gerenciarMDFe: the state, mode and issuer type in words and the number of
// documents; the demo's authorised 7405 reads "Autorizado", and 7401 does after its send. The
// contingency label keeps its own caption.
TEST_F(MDFeNativoTest, TheGridShowsTheManifestsStateModeAndDocumentsInWords) {
  Exec("update tavro_nfe.nota_fiscal set situacao = 'A' where id_nota_fiscal in (select ns.id_nota_fiscal from "
       "tavro_mat.nota_saida ns where ns.sequencial_romaneio = 2 union all select d.id_nota_fiscal from "
       "tavro_fis.mdfe_documento d where d.id_mdfe = 741001)");
  GerenciaMDFe({kLista, kAutorizado}, [&](TF_eDoc_Nativo& f) {
    TDBGrid& g = *f.cxGridDBTVMDFe;
    QStringList titulos;
    for (int i = 0; i < g.Columns()->Count(); ++i) titulos << g.Columns()->Items(i)->Title()->Caption();
    EXPECT_EQ(titulos, (QStringList{"Sel.", "Esp.", "Número", "Série", "Situação", "Modo", "Tipo Emitente",
                                    "Qtde. Documentos", "Chave de Acesso"}));
    auto linha = [&](int id) {
      EXPECT_TRUE(f.Q_MDFe->Locate(QStringLiteral("ID_MDFE"), Variant(id)));
      QStringList l;
      for (int c : {1, 4, 5, 6, 7}) l << g.CellText(f.Q_MDFe->RecNo(), c);
      return l.join(u'|').toStdString();
    };
    EXPECT_EQ(linha(kAutorizado), "MDF|Autorizado|Normal|Transportador de carga própria|1");
    EXPECT_EQ(linha(kLista), "MDF|Digitação|Normal|Transportador de carga própria|2");
    EXPECT_EQ(f.Label22->Caption(), QStringLiteral("Situação SCAN"));
    Marcar(f, {kLista});
    ui::testing::click(*f.btnEnvia);
    EXPECT_EQ(linha(kLista), "MDF|Autorizado|Normal|Transportador de carga própria|2") << Texto(f);
    Png(f, "nativo_mdfe_grade");
  });
}

TEST_F(MDFeNativoTest, OneLotPerRunAndTheFirstErrorStopsIt) {
  const int antes = int(Scalar("select tavro_fis.sq_mdfe_numero_lote.nextval from dual").asInt());
  GerenciaMDFe({kVales, kContratante}, [&](TF_eDoc_Nativo& f) {
    EXPECT_EQ(f.Q_MDFe->RecordCount(), 2);
    ui::testing::click(*f.btnEnvia);
    EXPECT_TRUE(Log(f).contains("MDFe: 7404 : Resultado: 100  Autorizado o uso do MDF-e")) << Texto(f);
  });
  EXPECT_EQ(Chamadas("MDFeRecepcaoSinc"), 2);
  const QString lote = "idLote=" + QString::number(antes + 1) + "\r\n";
  EXPECT_TRUE(Coluna(kVales, "arquivo_tx2").contains(lote)) << Coluna(kVales, "arquivo_tx2").left(40).toStdString();
  EXPECT_TRUE(Coluna(kContratante, "arquivo_tx2").contains(lote));
  EXPECT_EQ(Coluna(kVales, "situacao_mdfe"), "A");
  EXPECT_EQ(Coluna(kContratante, "situacao_mdfe"), "A");

  sefaz->Roteiro("MDFeRecepcaoSinc", {"MALFORMADA"});
  GerenciaMDFe({kViagem, kMil}, [&](TF_eDoc_Nativo& f) {
    ui::testing::click(*f.btnEnvia);
    EXPECT_TRUE(Log(f).join('\n').contains("não é XML válido")) << Texto(f);
  });
  EXPECT_EQ(Chamadas("MDFeRecepcaoSinc"), 3);
  EXPECT_EQ(Coluna(kViagem, "situacao_mdfe"), "P");
  EXPECT_EQ(Coluna(kMil, "situacao_mdfe"), "D");
}

// A manifest refused before it leaves, by the builder (a toll voucher's purchase number with
// letters) or by the converter (an RNTRC with a letter), goes back to typing with the refusal in
// the log and no call made; mended, it is sent and authorised.
TEST_F(MDFeNativoTest, AManifestRefusedBeforeItLeavesGoesBackToTyping) {
  struct Caso {
    const char* quebra;
    const char* conserto;
    const char* recusa;
  };
  const Caso casos[] = {
      {"update tavro_fis.mdfe_vale_pedagio set numero_compra = 'VP-740301' where numero_compra = '740301'",
       "update tavro_fis.mdfe_vale_pedagio set numero_compra = '740301' where numero_compra = 'VP-740301'",
       "o vale-pedágio de número de compra \"VP-740301\""},
      {"update tavro_fis.mdfe set rntrc = '44556A7' where id_mdfe = 741003",
       "update tavro_fis.mdfe set rntrc = '4455667' where id_mdfe = 741003", "rodo/infANTT/RNTRC: valor \"044556A7\""},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.quebra);
    Exec(caso.quebra);
    const int chamadas = Chamadas("MDFeRecepcaoSinc");
    GerenciaMDFe({kVales}, [&](TF_eDoc_Nativo& f) {
      ui::testing::click(*f.btnEnvia);
      EXPECT_TRUE(Texto(f).find(caso.recusa) != std::string::npos) << Texto(f);
    });
    EXPECT_EQ(Chamadas("MDFeRecepcaoSinc"), chamadas);
    EXPECT_EQ(Coluna(kVales, "situacao_mdfe"), "D");
    Exec(caso.conserto);
  }
  GerenciaMDFe({kVales}, [&](TF_eDoc_Nativo& f) {
    ui::testing::click(*f.btnEnvia);
    EXPECT_TRUE(Log(f).contains("MDFe: 7403 : Resultado: 100  Autorizado o uso do MDF-e")) << Texto(f);
  });
  EXPECT_EQ(Coluna(kVales, "situacao_mdfe"), "A");
}

// "Resolve": a manifest the authority has closed comes back E with its closure's protocol and
// date, one authorised A with its protocol; outside the normal mode it is refused.
TEST_F(MDFeNativoTest, ResolveWritesClosedAndAuthorised) {
  GerenciaMDFe({kVales, kContratante}, [&](TF_eDoc_Nativo& f) { ui::testing::click(*f.btnEnvia); });
  Exec("update tavro_fis.mdfe set situacao_mdfe = 'P', numero_protocolo = null, data_autorizacao = null "
       "where id_mdfe in (741003, 741004)");
  sefaz->Roteiro("MDFeConsulta", {"132", "100"});
  GerenciaMDFe({kVales, kContratante}, [&](TF_eDoc_Nativo& f) {
    f.comboModo->SetItemIndex(1);
    ui.expectBox("Atenção! Somente é possível utilizar o Resolve no modo Normal!", mrOk);
    ui::testing::click(*f.btnResolve);
    EXPECT_EQ(Chamadas("MDFeConsulta"), 0);
    f.comboModo->SetItemIndex(0);
    ui::testing::click(*f.btnResolve);
    EXPECT_TRUE(Log(f).contains("Consultando MDFe ...")) << Texto(f);
  });
  EXPECT_EQ(Coluna(kVales, "situacao_mdfe"), "E");
  EXPECT_EQ(Coluna(kVales, "numero_protocolo_encerramento").size(), 15);
  EXPECT_FALSE(Coluna(kVales, "data_encerramento").isEmpty());
  EXPECT_EQ(Coluna(kContratante, "situacao_mdfe"), "A");
  EXPECT_EQ(Coluna(kContratante, "numero_protocolo").size(), 15);
}

// "Encerra" on an authorised manifest: the closure event at the issuer's state and town, the
// consultation answering closed, E with date, protocol and user. One in P gets the warning and
// calls nothing; a failure rolls back with the error box.
TEST_F(MDFeNativoTest, ClosureOfAnAuthorisedManifest) {
  GerenciaMDFe({kAutorizado}, [&](TF_eDoc_Nativo& f) {
    ui.expectBox("Deseja realmente Encerrar esta(s) MDFe(s)?", mrYes);
    ui::testing::click(*f.btnEncerra);
    EXPECT_TRUE(Log(f).contains("Configurando Encerramento...")) << Texto(f);
  });
  EXPECT_EQ(Coluna(kAutorizado, "situacao_mdfe"), "E");
  EXPECT_EQ(Coluna(kAutorizado, "numero_protocolo_encerramento").size(), 15);
  EXPECT_FALSE(Coluna(kAutorizado, "data_encerramento").isEmpty());
  EXPECT_FALSE(Coluna(kAutorizado, "usuario_encerramento").isEmpty());
  int eventos = 0;
  for (const auto& c : sefaz->Chamadas())
    if (c.servico == "MDFeRecepcaoEvento") {
      ++eventos;
      EXPECT_EQ(c.resposta, "135");
      EXPECT_TRUE(c.esquema.empty()) << c.esquema;
      EXPECT_EQ(c.esquemas, "eventoMDFe_v3.00.xsd evEncMDFe_v3.00.xsd");
      EXPECT_NE(c.corpo.find("<tpEvento>110112</tpEvento>"), std::string::npos);
      EXPECT_NE(c.corpo.find("<cUF>" + Coluna(kAutorizado, "lpad(emitente_uf_codigo_ibge, 2, '0')").toStdString() +
                             "</cUF><cMun>3541406</cMun>"),
                std::string::npos)
          << c.corpo;
    }
  EXPECT_EQ(eventos, 1);

  Exec("update tavro_fis.mdfe set situacao_mdfe = 'P' where id_mdfe = 741006");
  GerenciaMDFe({kMil}, [&](TF_eDoc_Nativo& f) {
    ui.expectBox("Deseja realmente Encerrar esta(s) MDFe(s)?", mrYes);
    ui.expectBox("Atenção! Somente é permitido encerrar uma MDFe na situação \"Autorizada\"!", mrOk);
    ui::testing::click(*f.btnEncerra);
  });
  EXPECT_EQ(Chamadas("MDFeRecepcaoEvento"), 1);

  Exec("update tavro_fis.mdfe set situacao_mdfe = 'A', numero_protocolo = '135260000074061' where id_mdfe = 741006");
  sefaz->Roteiro("MDFeRecepcaoEvento", {"MALFORMADA"});
  GerenciaMDFe({kMil}, [&](TF_eDoc_Nativo& f) {
    ui.expectBox("Deseja realmente Encerrar esta(s) MDFe(s)?", mrYes);
    ui.expectBox("Ocorreu um erro durante o Encerramento da MDFe.\rVerifique a mensagem destacada em vermelho no campo "
                 "\"Progresso\" !",
                 mrOk);
    ui::testing::click(*f.btnEncerra);
    EXPECT_TRUE(Log(f).join('\n').contains("não é XML válido")) << Texto(f);
  });
  EXPECT_EQ(ui.script().pendingCount(), 0);
  EXPECT_EQ(Coluna(kMil, "situacao_mdfe"), "A");
  EXPECT_TRUE(Coluna(kMil, "data_encerramento").isEmpty());
}

// "Cancela": 135 records C with justification and user; 101 raises the answer's message and
// leaves only the P of the start, which survives the rollback.
TEST_F(MDFeNativoTest, CancellationOfAnAuthorisedManifest) {
  const QString justificativa = QStringLiteral("Viagem desfeita & carga devolvida a origem");
  auto dialogo = [&] {
    ModalScript::push("F_eDocNFeCancelamento", [&](TForm& form) {
      auto& d = static_cast<TF_eDocNFeCancelamento&>(form);
      ui::testing::typeInto(*d.MemoJustificativaCancelamento, justificativa);
      ui::testing::click(*d.B_Sair);
      return mrOk;
    });
  };
  Exec("update tavro_fis.mdfe set situacao_mdfe = 'A', numero_protocolo = '135260000074061' where id_mdfe = 741006");
  sefaz->Conhecer(Coluna(kMil, "chave_acesso").toStdString(), "135260000074061");
  sefaz->Roteiro("MDFeRecepcaoEvento", {"101"});
  GerenciaMDFe({kMil}, [&](TF_eDoc_Nativo& f) {
    ui.expectBox("Deseja realmente Cancelar esta(s) MDFe(s)?", mrYes);
    dialogo();
    ui::testing::click(*f.btnCancela);
    EXPECT_TRUE(Log(f).contains("Cancelamento de MDF-e homologado")) << Texto(f);
  });
  EXPECT_EQ(Coluna(kMil, "situacao_mdfe"), "P");
  EXPECT_TRUE(Coluna(kMil, "justificativa_cancelamento").isEmpty());

  GerenciaMDFe({kAutorizado}, [&](TF_eDoc_Nativo& f) {
    ui.expectBox("Deseja realmente Cancelar esta(s) MDFe(s)?", mrYes);
    dialogo();
    ui::testing::click(*f.btnCancela);
    EXPECT_TRUE(Log(f).contains("Evento registrado e vinculado a MDF-e")) << Texto(f);
  });
  EXPECT_EQ(ui.script().pendingCount(), 0);
  EXPECT_EQ(Coluna(kAutorizado, "situacao_mdfe"), "C");
  EXPECT_EQ(Coluna(kAutorizado, "justificativa_cancelamento"), justificativa);
  EXPECT_FALSE(Coluna(kAutorizado, "usuario_cancelamento").isEmpty());
  EXPECT_EQ(Coluna(kAutorizado, "numero_protocolo_cancelamento").size(), 15);
}

// The new driver (its button hidden, clicked as the screen keeps it): a staff code whose row is
// gone logs in red and posts nothing; a found one posts its line, each value encoded, and gets
// its row; an "EXCEPTION" answer rolls the row back.
TEST_F(MDFeNativoTest, NewDriverThroughTheDocumentServer) {
  tavrotest::FakeEdocServer peer;
  peer.Responder("POST", "/ManagerAPIWeb/mdfe/inccond", {"OK"});
  Exec("update tavro_nfe.parametros set edoc_host = '127.0.0.1', edoc_porta = '" + std::to_string(peer.Porta()) +
       "', edoc_grupo = 'g', edoc_usuario = 'u', edoc_senha = 's', edoc_delimitador = '|' where codigo_empresa = 2");
  Exec("update tavro_rh.funcionario set nome = 'Pedro & Filhos Almeida' where nome = 'Pedro Almeida'");
  const int codigo = int(Scalar("select codigo_funcionario from tavro_rh.funcionario where nome = 'Pedro & Filhos Almeida'").asInt());
  const std::string cpf = Scalar("select e.cpf_cnpj from tavro_rh.funcionario f, tavro_ven.entidade e where "
                                 "e.id_entidade = f.id_entidade and f.codigo_funcionario = " + std::to_string(codigo)).asText();
  auto motoristas = [&] { return Scalar("select count(*) from tavro_fis.mdfe_motorista where id_mdfe = 741005").asInt(); };
  const auto antes = motoristas();
  auto escolhe = [&](bool apagar) {
    ModalScript::push("F_PesquisaGlobal5", [&, apagar](TForm& form) {
      auto& p = dynamic_cast<TF_PesquisaGlobal5&>(form);
      EXPECT_TRUE(p.Query->Locate(QStringLiteral("Código"), Variant(codigo)));
      if (apagar) Exec("update tavro_rh.funcionario set codigo_funcionario = 999 where codigo_funcionario = " + std::to_string(codigo));
      return mrOk;
    });
  };
  GerenciaMDFe({kAutorizado}, [&](TF_eDoc_Nativo& f) {
    EXPECT_FALSE(f.btnInserirCondutor->Visible());
    escolhe(false);
    f.btnInserirCondutor->OnClick(f.btnInserirCondutor);
    std::vector<tavrotest::PedidoRecebido> posts;
    for (const auto& p : peer.Pedidos())
      if (p.caminho == "/ManagerAPIWeb/mdfe/inccond") posts.push_back(p);
    ASSERT_EQ(posts.size(), 1u);
    std::map<std::string, std::string> campos(posts[0].campos.begin(), posts[0].campos.end());
    EXPECT_EQ(campos["ChaveNota"], Coluna(kAutorizado, "chave_acesso").toStdString());
    EXPECT_EQ(campos["NumProtocolo"], "135260000074051");
    EXPECT_EQ(campos["SequenciaEvento"], "1");
    EXPECT_EQ(campos["Documento"], "ICO");
    EXPECT_EQ(campos["NomeCondutor"], "Pedro & Filhos Almeida");
    EXPECT_EQ(QString::fromStdString(campos["CPFCondutor"]),
              QString::fromStdString(cpf).remove(QRegularExpression(QStringLiteral("[^0-9]"))))
        << "the event's CPF is its digits";
    EXPECT_EQ(campos["DHEvento"].size(), 25u) << campos["DHEvento"];
    EXPECT_EQ(motoristas(), antes + 1);

    peer.Responder("POST", "/ManagerAPIWeb/mdfe/inccond", {"EXCEPTION|Falha no servidor"});
    escolhe(false);
    EXPECT_ANY_THROW(f.btnInserirCondutor->OnClick(f.btnInserirCondutor));
    EXPECT_EQ(motoristas(), antes + 1) << "the answer's exception rolls the row back";

    escolhe(true);
    f.btnInserirCondutor->OnClick(f.btnInserirCondutor);
    EXPECT_TRUE(Log(f).contains("Condutor " + QString::number(codigo) + "não localizado...")) << Texto(f);
  });
  int posts = 0;
  for (const auto& p : peer.Pedidos()) posts += p.caminho == "/ManagerAPIWeb/mdfe/inccond";
  EXPECT_EQ(posts, 2);
}

// Every MDF-e of the components company's demo, built from its rows and converted and signed by the
// manager's component: valid against the published schema, the manifest and its road modal.
TEST_F(MDFeNativoTest, EveryDemoManifestPassesThePublishedSchema) {
  const QStringList ids = QString::fromStdString(Scalar("select listagg(id_mdfe, ',') within group (order by id_mdfe) from "
                                                       "tavro_fis.mdfe where id_mdfe between 741001 and 741999")
                                                    .asText())
                              .split(u',', Qt::SkipEmptyParts);
  ASSERT_GE(ids.size(), 6);
  GerenciaMDFe({kLista}, [&](TF_eDoc_Nativo& f) {
    for (const QString& id : ids) {
      SCOPED_TRACE(id.toStdString());
      TMDFe mdfe;
      mdfe.id_mdfe = id.toInt();
      mdfe.chave_acesso = QString::fromStdString(Scalar("select chave_acesso from tavro_fis.mdfe where id_mdfe = " + id.toStdString()).asText());
      f.gerarTX2MDFe(mdfe, 1);
      const QString texto = QStringLiteral("Formato=tx2\r\n") + mdfe.MDFe->ToQStringList().join(QStringLiteral("\r\n"));
      QByteArray assinado;
      try {
        assinado = f.spdMDFe->AssinarMDFe(f.spdMDFe->ConverterTx2ParaXml(texto)).toUtf8();
      } catch (const Exception& e) {
        ADD_FAILURE() << e.Message().toStdString();
        continue;
      }
      for (const auto& falha : vendor::esquema::Verificar(assinado, QStringLiteral("mdfe_v3.00.xsd")))
        ADD_FAILURE() << (falha.caminho + QStringLiteral(": ") + falha.mensagem).toStdString();
    }
  });
}

// The new driver registered: the document server's book takes the request of the authorised
// manifest and makes its event, whose detail passes the authority's published schema.
TEST_F(MDFeNativoTest, NewDriverEndsRegisteredWithAValidEvent) {
  tavrotest::FakeEdocServer peer;
  peer.Livro(true);
  const std::string chave = Coluna(kAutorizado, "chave_acesso").toStdString();
  peer.ConhecerMDFe(chave);
  Exec("update tavro_nfe.parametros set edoc_host = '127.0.0.1', edoc_porta = '" + std::to_string(peer.Porta()) +
       "', edoc_grupo = 'g', edoc_usuario = 'u', edoc_senha = 's', edoc_delimitador = '|' where codigo_empresa = 2");
  const int codigo = int(Scalar("select codigo_funcionario from tavro_rh.funcionario where nome = 'Pedro Almeida'").asInt());
  const std::string cpf = Scalar("select e.cpf_cnpj from tavro_rh.funcionario f, tavro_ven.entidade e where "
                                 "e.id_entidade = f.id_entidade and f.codigo_funcionario = " + std::to_string(codigo)).asText();
  auto motoristas = [&] { return Scalar("select count(*) from tavro_fis.mdfe_motorista where id_mdfe = 741005").asInt(); };
  const auto antes = motoristas();
  GerenciaMDFe({kAutorizado}, [&](TF_eDoc_Nativo& f) {
    ModalScript::push("F_PesquisaGlobal5", [&](TForm& form) {
      EXPECT_TRUE(dynamic_cast<TF_PesquisaGlobal5&>(form).Query->Locate(QStringLiteral("Código"), Variant(codigo)));
      return mrOk;
    });
    f.btnInserirCondutor->OnClick(f.btnInserirCondutor);
  });
  EXPECT_EQ(motoristas(), antes + 1);
  const auto doc = peer.Documentos().at(chave);
  EXPECT_EQ(QString::fromStdString(doc.condutores.at(0)),
            QStringLiteral("Pedro Almeida;") + QString::fromStdString(cpf).remove(QRegularExpression(QStringLiteral("[^0-9]"))));
  ASSERT_EQ(doc.eventosCondutor.size(), 1u);
  for (const auto& f : vendor::esquema::Verificar(QByteArray::fromStdString(doc.eventosCondutor.front()),
                                                  QStringLiteral("evIncCondutorMDFe_v3.00.xsd")))
    ADD_FAILURE() << (f.caminho + QStringLiteral(": ") + f.mensagem).toStdString();
}

// Observations, export and e-mail by hand, from the tab's buttons: the refusals with their
// texts, the editor of a typed manifest, the XML of an authorised one as key + ".xml".
TEST_F(MDFeNativoTest, ObservationsExportAndMailRefuseWhatTheyMust) {
  const QString pastaXml = QDir(pasta.path()).filePath("exportados");
  QDir().mkpath(pastaXml);
  Exec("update tavro_fis.mdfe set arquivo_mdfe = '<mdfeProc versao=\"3.00\"/>' where id_mdfe = 741005");
  bool editor = false;
  GerenciaMDFe({kViagem, kAutorizado}, [&](TF_eDoc_Nativo& f) {
    Marcar(f, {});
    ui.expectBox("Selecione um mdfe para prosseguir!", mrOk);
    ui::testing::click(*f.btnObservacaoMDFe);
    Marcar(f, {kViagem, kAutorizado});
    ui.expectBox("Somente é permitido alterar observações de MDFe em digitaçao!", mrOk);
    ui::testing::click(*f.btnObservacaoMDFe);
    Marcar(f, {kViagem});
    ModalScript::push("F_eDocObservacao", [&](TForm&) {
      editor = true;
      return mrCancel;
    });
    ui::testing::click(*f.btnObservacaoMDFe);
    ui.expectBox("O(s) MDFe(s) 7402 selecionado(s) não podem ser exportados! Somente é permitido exportar XML de MDFes "
                 "Autorizados ou Cancelados! ",
                 mrOk);
    ui::testing::click(*f.btnExporta);
    Marcar(f, {kAutorizado});
    ui.expectBox("Deseja realmente Exportar o XML?", mrYes);
    ui.expectBox("Selecione a pasta dos arquivos XML", mrOk, pastaXml);
    ui::testing::click(*f.btnExporta);
  });
  EXPECT_TRUE(editor);
  EXPECT_TRUE(QFile::exists(QDir(pastaXml).filePath(Coluna(kAutorizado, "chave_acesso") + ".xml")));
  Exec("update tavro_fis.mdfe set situacao_mdfe = 'E' where id_mdfe = 741005");
  GerenciaMDFe({kAutorizado}, [&](TF_eDoc_Nativo& f) {
    ui.expectBox("Para a(s) mdfe(s) 7405 selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de "
                 "MDFes Autorizadas! ",
                 mrOk);
    ui::testing::click(*f.btnReenvia);
  });
  EXPECT_EQ(ui.script().pendingCount(), 0);
  EXPECT_TRUE(smtp->Mensagens().empty());
}

}  // namespace
