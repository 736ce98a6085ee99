#pragma once

class IDravelSerializationSupport;

//! A node that keeps metadata next to its own payload. The node tree reader and writer
//! reach the metadata record through it without knowing the node's class.
class IDravelMetaDataCarrier
{
public:
	virtual ~IDravelMetaDataCarrier() {}

	//! The metadata as a record payload, or null when this node keeps none.
	virtual IDravelSerializationSupport* getMetaDataPayload() = 0;
};
