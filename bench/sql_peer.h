// The generated peer of the example SQL grammar: a parser made by bison
// from sql_peer.y over a scanner made by flex from sql_peer.l. It builds a
// tree of the same shape as ZuParser's base ReductProc (a node per
// production, a leaf with a copied text per token) so both do the same work.
#ifndef ZU_BENCH_SQL_PEER_H
#define ZU_BENCH_SQL_PEER_H

#ifdef __cplusplus
extern "C" {
#endif

struct PeerNode {
  int kind;
  char* text;  // tokens only; malloc'd
  struct PeerNode* child;
  struct PeerNode* last;
  struct PeerNode* next;
};

struct PeerNode* peerLeaf(int kind, const char* text);
// A node of kind with up to count children (null ones are skipped).
struct PeerNode* peerNode(int kind, int count, ...);
// Appends up to count children to node; returns node.
struct PeerNode* peerAdd(struct PeerNode* node, int count, ...);
void peerFree(struct PeerNode* node);

// 0 and the tree (the caller frees it), or 1.
int peerParse(const char* text, struct PeerNode** tree);

#ifdef __cplusplus
}
#endif

#endif
