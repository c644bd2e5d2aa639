// The fake tax authority by hand: makes a CA, its own certificate and a company A1 in a
// folder, serves the NF-e 4.00 services on 127.0.0.1 and prints a component configuration
// that points at it. Runs until interrupted.
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTextStream>
#include <csignal>
#include <thread>

#include "Exemplos.h"
#include "FakeSefaz.h"
#include "FakeSmtp.h"
#include "platform/rtl/SysUtils.h"

namespace {
volatile std::sig_atomic_t parar = 0;
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList a = app.arguments();
  // The keys whose EPEC was registered before this run (the demo's NF-e and CT-e left in EPEC).
  QStringList epecs;
  for (int i = a.indexOf(QStringLiteral("--epec")); i > 0 && i + 1 < a.size(); i = a.indexOf(QStringLiteral("--epec"))) {
    epecs << a[i + 1].split(u',', Qt::SkipEmptyParts);
    a.removeAt(i + 1);
    a.removeAt(i);
  }
  QTextStream out(stdout);
  if (a.size() >= 2 && a[1] == u"--tx2") {
    // An example NF-e as TX2: one of the builders' golden texts, under another number if asked.
    if (a.size() == 2) {
      out << fakesefaz::GoldensNFe().join(u'\n') << '\n';
      return 0;
    }
    try {
      fakesefaz::OpcoesExemplo o;
      o.golden = a[2];
      if (a.size() > 3) o.nNF = a[3];
      out << fakesefaz::Tx2Exemplo(o) << "\r\n";
    } catch (const Exception& e) {
      QTextStream(stderr) << e.Message() << '\n';
      return 1;
    }
    return 0;
  }
  if (a.contains(QStringLiteral("--help"))) {
    out << "uso: fake-sefaz [PASTA [CNPJ] [SENHA]] [--epec CHAVE[,CHAVE...]]  |  fake-sefaz --tx2 [ARQUIVO [NUMERO]]\n"
           "  Gera em PASTA (sem ela, tavro/fake-sefaz na pasta de dados do usuário, a que a empresa de\n"
           "  demonstração usa) a AC de teste, o certificado do servidor e o A1 da empresa (empresa-a1.pfx),\n"
           "  atende os serviços da NF-e 4.00 em https://127.0.0.1, o SMTP em 127.0.0.1:2525 e mostra a\n"
           "  configuração do componente.\n"
           "  --epec dá por registrado o EPEC das chaves (NF-e ou CT-e em EPEC antes desta execução).\n"
           "  --tx2 lista os textos TX2 de referência dos montadores; com ARQUIVO escreve um deles\n"
           "  (com NUMERO, sob outro número, código e chave).\n";
    return 0;
  }
  // The demo's components company reads its certificate from the user's own data folder.
  const QString dados = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  const QString pasta = a.size() > 1 ? QDir(a[1]).absolutePath() : QDir(dados).filePath(QStringLiteral("tavro/fake-sefaz"));
  const QString cnpj = a.size() > 2 ? a[2] : QStringLiteral("12345678000195");
  const QString senha = a.size() > 3 ? a[3] : QStringLiteral("teste");
  const fakesefaz::Pki pki = fakesefaz::GerarPki(pasta, cnpj, senha);
  fakesefaz::Autoridade sefaz(pki);
  for (const QString& chave : epecs) sefaz.ConhecerEPEC(chave.trimmed().toStdString());
  // The demo's mail settings point here: STARTTLS with a certificate of a CA of its own (the
  // authority's chain does not vouch for a mail server), any login.
  const fakesefaz::Pki correio = fakesefaz::GerarPki(QDir(pasta).filePath(QStringLiteral("smtp")), cnpj, senha);
  fakesmtp::Servidor smtp(correio.servidorCert.toStdString(), correio.servidorChave.toStdString(), 2525);
  out << "; A1 da empresa: " << pki.a1 << " (CNPJ " << cnpj << ")\n"
      << sefaz.Configuracao(QDir(pasta).filePath(QStringLiteral("envio")), QDir(pasta).filePath(QStringLiteral("xml")),
                            correio.ca)
      << "; SMTP: 127.0.0.1:" << smtp.Porta() << " (STARTTLS)\n"
      << Qt::endl;
  std::signal(SIGINT, [](int) { parar = 1; });
  std::signal(SIGTERM, [](int) { parar = 1; });
  while (!parar) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  return 0;
}
