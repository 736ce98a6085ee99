// Table layout, insertion, deletion and rebuilding (see SqTable.h).
#include "SqTable.h"

namespace tsq
{

// Storage is allocated in the constructor, so a table has at least 4 nodes from the start and `cap
// - 1` is always a valid mask.
Table::Table(uint32_t size, size_t* debt) : GCObj(TSQ_TABLE), debt(debt)
{
	// Rounds up to a power of two of at least 4 and stops doubling at 2^30; for example, a size of
	// 5 gives 8 and a size of 0 gives 4.
	uint32_t n = 4;
	while (n < size && n < (1u << 30))
		n <<= 1;
	allocNodes(n);
}

void Table::allocNodes(uint32_t size)
{
	nodes = new TNode[size];
	cap = size;
	// The free cursor starts at the last node and only moves towards the first one until
	// allocNodes resets it.
	freeIndex = size - 1;
	if (debt)
		*debt += (size_t)size * sizeof(TNode);
}

int Table::nextSlot(int pos) const
{
	if (pos < 0)
		pos = 0;
	for (uint32_t i = (uint32_t)pos; i < cap; ++i)
		if (nodes[i].key.type != TSQ_NULL)
			return (int)i;
	return -1;
}

TNode* Table::insertKey(const Value& key)
{
	TNode* mp = &nodes[hashOf(key) & (cap - 1)];
	if (mp->key.type != TSQ_NULL)
	{
		TNode* n = &nodes[freeIndex];
		TNode* other = &nodes[hashOf(mp->key) & (cap - 1)];
		// The occupant is moved only when it is not in its own main node and that node lies after
		// the free cursor; otherwise the new key goes to the free node.
		if (mp > n && other != mp)
		{
			// the occupant sits in another key's chain: move it to the free node
			while (other->next != mp)
				other = other->next;
			other->next = n;
			*n = *mp;
			mp->key = Value();
			mp->val = Value();
			mp->next = nullptr;
		}
		else
		{
			n->next = mp->next;
			mp->next = n;
			mp = n;
		}
	}
	mp->key = key;
	// Moves the cursor down to a node with a null key and no link; emptied nodes keep their links,
	// so they are skipped and removal gives the cursor no space back.
	for (;;)
	{
		TNode* f = &nodes[freeIndex];
		if (f->key.type == TSQ_NULL && !f->next)
		{
			++count;
			return mp;
		}
		if (freeIndex == 0)
			break;
		--freeIndex;
	}
	// The key written above is already among the old nodes, so the rebuild inserts it again with a
	// null value; the null return tells the caller to find it.
	rebuild(true);
	return nullptr;
}

void Table::set(const Value& key, const Value& val)
{
	TNode* n = find(key);
	if (!n)
	{
		n = insertKey(key);
		if (!n)
			n = find(key);
	}
	n->val = val;
}

void Table::rebuild(bool forced)
{
	uint32_t size = cap < 4 ? 4 : cap;
	uint32_t ncap;
	// With 8 nodes, 6 or more keys double the table to 16, 2 or fewer halve it to 4, and otherwise
	// only a forced rebuild runs, keeping 8 nodes.
	if (count >= size - size / 4)
		ncap = size * 2;
	else if (count <= size / 4 && size > 4)
		ncap = size / 2;
	else if (forced)
		ncap = size;
	else
		return;
	TNode* old = nodes;
	uint32_t oldcap = cap;
	allocNodes(ncap);
	// This is reset because each reinsertion below counts its key again.
	count = 0;
	for (uint32_t i = 0; i < oldcap; ++i)
	{
		if (old[i].key.type == TSQ_NULL)
			continue;
		TNode* n = find(old[i].key);
		if (!n)
		{
			n = insertKey(old[i].key);
			if (!n)
				n = find(old[i].key);
		}
		n->val = old[i].val;
	}
	delete[] old;
}

bool Table::remove(const Value& key)
{
	TNode* n = find(key);
	if (!n)
		return false;
	n->key = Value();
	n->val = Value();
	--count;
	rebuild(false);
	return true;
}

void Table::clear()
{
	for (uint32_t i = 0; i < cap; ++i)
		nodes[i] = TNode();
	count = 0;
	freeIndex = cap - 1;
	// With no keys left, any size above 4 is halved once and a 4-node table is rebuilt at the same
	// size.
	rebuild(true);
}

} // namespace tsq
