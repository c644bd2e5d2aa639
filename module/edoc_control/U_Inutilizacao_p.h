#pragma once
// What the two voiding dialogs build and read alike.
#include <QString>

#include <initializer_list>
#include <tuple>

#include "module/framework/U_Controles.h"
#include "platform/ui/DBGrids.h"

namespace inutilizacao_p {

// Only a to z change case (accented letters keep theirs).
inline QString MaiusculasAscii(QString s) {
  for (QChar& c : s)
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
  return s;
}

inline TDBEdit* Edita(TComponent* dono, TWinControl* pai, const char* nome, const QString& rotulo, int left, int top, int width) {
  abas::Rotulo(dono, pai, rotulo, left, top, width);
  return abas::Cria<TDBEdit>(dono, pai, nome, left, top + 15, width, 21);
}

inline QString Campo(const TDataSet& q, const char* nome) { return q.FieldByName(QString::fromLatin1(nome))->AsString(); }

[[noreturn]] inline void Recusa(const QString& texto, TMsgDlgType tipo = mtError) {
  MessageDlg(texto, tipo, mbOK);
  Abort();
}

inline QString Mensagem(const std::exception& e) {
  if (const auto* x = dynamic_cast<const Exception*>(&e)) return x->Message();
  return QString::fromUtf8(e.what());
}

// The list's columns: field, title, width.
inline void Colunas(TDBGrid* g, std::initializer_list<std::tuple<const char*, const char*, int>> colunas) {
  for (const auto& [campo, titulo, largura] : colunas) {
    TColumn* c = g->Columns()->Add();
    c->SetFieldName(QString::fromLatin1(campo));
    c->Title()->SetCaption(QString::fromUtf8(titulo));
    c->SetWidth(largura);
  }
}

// Every failure of a voiding request starts so.
inline const QString kFalha = QStringLiteral("Problemas ao inutilizar faixa de numeração!\r");

}  // namespace inutilizacao_p
