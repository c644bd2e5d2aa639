// A file the document server gives at an address of its own: only http(s), no cookie, written
// only on status 200.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "module/edoc_control/U_eDocArquivo.h"
#include "platform/rtl/SysUtils.h"
#include "support/FakeEdocServer.h"

namespace {

using tavrotest::FakeEdocServer;

// Downloads from the scripted server into a temporary folder, first with success and then through
// a table of addresses that must be refused. Each refusal is checked twice: by the text of the
// exception and by the absence of the target file.
TEST(BaixarArquivo, WritesOnlyAWebFileAnsweredWith200) {
  FakeEdocServer servidor;
  servidor.Responder("GET", "/arquivos/danfe.pdf", {"%PDF-1.4 danfe"});
  servidor.Responder("GET", "/arquivos/ausente.pdf", {"não há", 404});
  servidor.Responder("GET", "/arquivos/falha.pdf", {"erro", 500});
  QTemporaryDir pasta;
  ASSERT_TRUE(pasta.isValid());
  const QString destino = pasta.filePath("danfe.pdf");
  edoc::BaixarArquivo(QString::fromStdString(servidor.Base()) + "/arquivos/danfe.pdf", destino);
  QFile f(destino);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("%PDF-1.4 danfe"));
  // Must be exactly one before the first entry is read for its cookie.
  ASSERT_EQ(servidor.Pedidos().size(), 1u);
  EXPECT_EQ(servidor.Pedidos()[0].cookie, "");
  // The 404 and 500 answers carry a body, which must not end up saved as if it were the document.
  // The last address has no scheme at all.
  const struct {
    QString endereco;
    const char* mensagem;
  } recusas[] = {
      {QString::fromStdString(servidor.Base()) + "/arquivos/ausente.pdf", "HTTP 404"},
      {QString::fromStdString(servidor.Base()) + "/arquivos/falha.pdf", "HTTP 500"},
      {"file:///etc/hostname", "não permitido"},
      {"ftp://127.0.0.1/x.pdf", "não permitido"},
      {"/arquivos/danfe.pdf", "não permitido"},
  };
  for (const auto& r : recusas) {
    SCOPED_TRACE(r.endereco.toStdString());
    const QString outro = pasta.filePath("outro.pdf");
    try {
      edoc::BaixarArquivo(r.endereco, outro);
      // Reached only when nothing was raised; it marks the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << "sem recusa";
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8(r.mensagem))) << e.Message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(outro));
  }
}

}  // namespace
