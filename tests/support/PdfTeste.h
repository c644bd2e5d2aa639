/*
 * Builds the PDF in one growing string, noting the byte offset of each object as it is appended,
 * and then writes the cross-reference table from those offsets. A PDF reader finds the objects by
 * these positions, so nothing may be inserted before an object once its offset is noted.
 */
#pragma once
// A one-page A4 PDF showing one line of text (objects and cross-reference written by hand), for
// the fakes that serve a document's PDF.
#include <cstdio>
#include <string>
#include <vector>

namespace tavrotest {

inline std::string PdfDeUmaPagina(const std::string& linha) {
  const std::string texto = "BT /F1 12 Tf 40 400 Td (" + linha + ") Tj ET";
  const std::vector<std::string> objetos = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(texto.size()) + " >>\nstream\n" + texto + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> posicoes;
  for (std::size_t i = 0; i < objetos.size(); ++i) {
    posicoes.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objetos[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  // One entry more than the objects: entry 0 is the head of the free list, so five objects give "0
  // 6".
  pdf += "xref\n0 " + std::to_string(objetos.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t pos : posicoes) {
    char l[24];
    // A cross-reference entry is exactly 20 bytes, hence the ten-digit padding and the space
    // before the line feed.
    std::snprintf(l, sizeof l, "%010zu 00000 n \n", pos);
    pdf += l;
  }
  return pdf + "trailer\n<< /Size " + std::to_string(objetos.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
}

}  // namespace tavrotest
